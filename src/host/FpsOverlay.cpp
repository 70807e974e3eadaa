/*
 * Draws the XScreenSaver-style frame-rate and CPU-load readout over the scene, using a built-in
 * 5x7 bitmap font so no font files are needed. DrawFrameRate counts the frame, samples the process
 * CPU time through LoadPercent, formats both numbers with FrameRateText and splits the result into
 * two lines. Those lines go to DrawLine as immediate-mode quads in a pixel-space projection. All
 * GL state it changes is pushed first and popped afterwards, so the scene's own state is
 * untouched.
 */
#include "host/FpsOverlay.h"

#include "scene/Misc.h"

#include <GL/gl.h>

#include <cstdio>
#include <sys/resource.h>

namespace {

// 5x7 glyphs, one row per byte, bit 4 the leftmost pixel.
struct Glyph {
    char c;
    unsigned char rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}},
    {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}},
    {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}},
    {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}},
    {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}},
    {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}},
    {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},
    {'F', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}},
    {'P', {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}},
    {'S', {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}},
    {'o', {0x00, 0x00, 0x0e, 0x11, 0x11, 0x11, 0x0e}},
    {'a', {0x00, 0x00, 0x0e, 0x01, 0x0f, 0x11, 0x0f}},
    {'d', {0x01, 0x01, 0x0d, 0x13, 0x11, 0x11, 0x0f}},
};

// Linear search over the small table; the first entry with the character wins.
const Glyph* Find(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return &g;
    return nullptr; // a space, or a character the font lacks: left blank
}

// One line with its top-left corner at (x, y), y down, each font pixel `scale` pixels square.
void DrawLine(const std::string& text, float x, float y, float scale) {
    // Emits four vertices per lit font pixel, so the caller must already be inside
    // glBegin(GL_QUADS).
    for (const char c : text) {
        if (const Glyph* g = Find(c))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row] & (0x10 >> col)) {
                        const float px = x + col * scale, py = y + row * scale;
                        glVertex2f(px, py);
                        glVertex2f(px + scale, py);
                        glVertex2f(px + scale, py + scale);
                        glVertex2f(px, py + scale);
                    }
        // The advance is 5 pixels of glyph plus a 1-pixel gap, so at scale 2 each character takes
        // 12 screen pixels; unknown characters still advance, leaving a blank.
        x += 6 * scale;
    }
}

double CpuSeconds() {
    // User plus system CPU time of the whole process, in seconds.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The share of one CPU the process used, sampled about once a second, as the hacks show it.
double LoadPercent(double now) {
    // Function-static state, shared by every caller in the process: the first call only records a
    // baseline and returns 0, and later calls keep returning the last load until a full second has
    // passed.
    static double lastWall = -1.0, lastCpu = 0.0, load = 0.0;
    if (lastWall < 0.0) {
        lastWall = now;
        lastCpu = CpuSeconds();
    } else if (now - lastWall >= 1.0) {
        const double cpu = CpuSeconds();
        // For example, 0.25 s of CPU over 1.0 s of wall time gives 25; more than one busy thread
        // can push it above 100.
        load = 100.0 * (cpu - lastCpu) / (now - lastWall);
        lastWall = now;
        lastCpu = cpu;
    }
    return load;
}

} // namespace

std::string FrameRateText(double framesPerSecond, double loadPercent) {
    char text[64];
    // The 64-byte buffer is ample for ordinary values; snprintf truncates rather than overruns.
    std::snprintf(text, sizeof text, "FPS: %.1f\nLoad: %.1f%%", framesPerSecond, loadPercent);
    return text;
}

void DrawFrameRate(double now, int width, int height) {
    // The frame is counted and the load sampled even when the size is invalid, so the figures stay
    // current while nothing is drawn.
    ++fCount;
    CalcFrameRate(now);
    const double load = LoadPercent(now);
    if (width <= 0 || height <= 0)
        return;
    const std::string text = FrameRateText(frameRate, load);
    const size_t newline = text.find('\n');
    const std::string lines[2] = {text.substr(0, newline), text.substr(newline + 1)};

    // These bits save the enable flags, the current colour and the matrix mode, which glPopAttrib
    // restores at the end.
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

    // Example at height 600: scale 2, line height 20, left 12, top = 600 - 12 - 40 + 6 = 554, so
    // the second line's glyphs run from 574 to 588.
    const float scale = height >= 600 ? 2.0f : 1.0f;
    const float lineHeight = 10.0f * scale;
    const float left = 6.0f * scale;
    const float top = static_cast<float>(height) - 6.0f * scale - 2.0f * lineHeight + 3.0f * scale;
    glBegin(GL_QUADS);
    for (int pass = 0; pass < 2; ++pass) {
        // A shadow first, so the text reads over snow and sky alike.
        const float offset = pass == 0 ? scale : 0.0f;
        // The shadow pass comes first, offset one font pixel down and right; with depth testing
        // off, the light pass drawn later covers it.
        if (pass == 0)
            glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        else
            glColor4f(1.0f, 1.0f, 0.85f, 1.0f);
        for (int i = 0; i < 2; ++i)
            DrawLine(lines[i], left + offset, top + i * lineHeight + offset, scale);
    }
    glEnd();

    // Pops modelview while it is still the current mode, then projection; the attribute pop then
    // returns the matrix mode to its earlier value.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}
