#include "host/FpsOverlay.h"

#include "scene/Misc.h"

#include <GL/gl.h>

#include <cstdio>

namespace {

// Segments a..g of a seven-segment digit, one bit each (bit 0 = a, the top bar).
constexpr unsigned char kDigitSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66,
                                              0x6d, 0x7d, 0x07, 0x7f, 0x6f};

void Bar(float x0, float y0, float x1, float y1) {
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
}

// One character at (x, y) (its top-left corner, y down), w wide and 2w tall.
void DrawChar(char c, float x, float y, float w) {
    const float t = w * 0.2f; // bar thickness
    const float h = 2.0f * w;
    if (c == '.') {
        Bar(x + w * 0.4f, y + h - t, x + w * 0.4f + t, y + h);
        return;
    }
    if (c < '0' || c > '9')
        return;
    const unsigned s = kDigitSegments[c - '0'];
    const float mid = y + w - t * 0.5f;
    if (s & 0x01)
        Bar(x, y, x + w, y + t); // a
    if (s & 0x02)
        Bar(x + w - t, y, x + w, y + w); // b
    if (s & 0x04)
        Bar(x + w - t, y + w, x + w, y + h); // c
    if (s & 0x08)
        Bar(x, y + h - t, x + w, y + h); // d
    if (s & 0x10)
        Bar(x, y + w, x + t, y + h); // e
    if (s & 0x20)
        Bar(x, y, x + t, y + w); // f
    if (s & 0x40)
        Bar(x, mid, x + w, mid + t); // g
}

} // namespace

void DrawFrameRate(double now, int width, int height) {
    ++fCount;
    CalcFrameRate(now);
    if (width <= 0 || height <= 0)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", frameRate);

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1); // pixels, y down
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    const float w = height >= 400 ? 10.0f : 5.0f;
    glColor4f(1.0f, 1.0f, 0.6f, 1.0f);
    glBegin(GL_QUADS);
    float x = w;
    for (const char* p = text; *p; ++p) {
        DrawChar(*p, x, w, w);
        x += w * 1.5f;
    }
    glEnd();

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}
