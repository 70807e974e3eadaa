#include "scene/Quads.h"

#include "assets/Texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The part of [0, size) texels a blended quad must cover to show the texels [lo, hi) that are
// not clear: one more on each side, which bilinear filtering blends in; all of it when that
// reaches either edge, since the texture repeats and each edge then blends in the other's.
void CoveredSpan(uint32_t lo, uint32_t hi, uint32_t size, double* from, double* to) {
    if (lo == 0 || hi >= size) {
        *from = 0.0;
        *to = 1.0;
    } else {
        *from = (lo - 1.0) / size;
        *to = (hi + 1.0) / size;
    }
}

} // namespace

void Quad(float x0, float y0, float x1, float y1) {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x1, y0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x1, y1);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x0, y1);
    glEnd();
}

// A scissor around the part that can show keeps the quad's own corners, so each pixel it
// leaves samples the texels at exactly the same place as the whole quad would.
void BlendedQuad(const Texture& image, float x0, float y0, float x1, float y1) {
    const TexelRect& box = image.alphaBox;
    if (box.Empty())
        return;
    double u0, u1, v0, v1;
    CoveredSpan(box.x0, box.x1, image.width, &u0, &u1);
    CoveredSpan(box.y0, box.y1, image.height, &v0, &v1);
    if (u0 <= 0.0 && u1 >= 1.0 && v0 <= 0.0 && v1 >= 1.0) {
        Quad(x0, y0, x1, y1);
        return;
    }
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The window rectangle around the covered part's four corners, whatever the matrices do.
    double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
    for (double u : {u0, u1})
        for (double v : {v0, v1}) {
            GLdouble wx, wy, wz;
            if (!gluProject(x0 + (x1 - x0) * u, y0 + (y1 - y0) * v, 0.0, model, projection,
                            viewport, &wx, &wy, &wz)) {
                Quad(x0, y0, x1, y1);
                return;
            }
            left = std::min(left, wx);
            right = std::max(right, wx);
            bottom = std::min(bottom, wy);
            top = std::max(top, wy);
        }
    // Whole pixels, with one to spare against rounding; far beyond any screen, well inside
    // GLint.
    const auto pixel = [](double v) { return static_cast<GLint>(std::clamp(v, -1e6, 1e6)); };
    const GLint x = pixel(std::floor(left) - 1.0), y = pixel(std::floor(bottom) - 1.0);
    glScissor(x, y, pixel(std::ceil(right) + 1.0) - x, pixel(std::ceil(top) + 1.0) - y);
    glEnable(GL_SCISSOR_TEST);
    Quad(x0, y0, x1, y1);
    glDisable(GL_SCISSOR_TEST);
}

void ClearViewport(float r, float g, float b, float a) {
    GLint viewport[4];
    GLfloat was[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, was);
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(was[0], was[1], was[2], was[3]);
    glDisable(GL_SCISSOR_TEST);
}
