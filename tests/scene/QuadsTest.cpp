// A blended image drawn through its scissor leaves exactly the pixels the whole quad leaves, and
// a clear of the view those of an opaque black quad over it.
#include "scene/Quads.h"

#include "HeadlessGL.h"
#include "assets/Texture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Pixels = std::vector<unsigned char>;

// An 8 x 8 RGBA image, clear except the texels listed (bright, half to fully opaque).
Texture Image(const std::vector<std::pair<int, int>>& shown) {
    Texture t;
    const int size = 8;
    t.pixels.reset(new unsigned char[size * size * 4]());
    for (auto [x, y] : shown) {
        unsigned char* p = t.pixels.get() + (y * size + x) * 4;
        p[0] = 250;
        p[1] = static_cast<unsigned char>(40 + 20 * x);
        p[2] = static_cast<unsigned char>(30 * y);
        p[3] = static_cast<unsigned char>(128 + 16 * (x + y) % 128);
    }
    t.width = t.height = size;
    t.bitsPerPixel = 32;
    t.format = GL_RGBA;
    EXPECT_TRUE(BuildTexture(&t, 0));
    return t;
}

class QuadsTest : public tgtest::GLTest {
  protected:
    // Noise under the quad, so that any pixel the quad changes or leaves shows.
    void Background() {
        std::mt19937 random(7);
        Pixels noise(tgtest::kGLWidth * tgtest::kGLHeight * 4);
        for (unsigned char& c : noise)
            c = static_cast<unsigned char>(random());
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRasterPos2f(-1.0f, -1.0f);
        glDrawPixels(tgtest::kGLWidth, tgtest::kGLHeight, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
    }
    // The image on a quad at (x, y), `scale` pixels a texel, blended at 0.8 opacity.
    Pixels Draw(const Texture& image, bool whole, float x, float y, float scale) {
        Background();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, tgtest::kGLWidth, 0.0, tgtest::kGLHeight, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(x, y, 0.0f);
        glScalef(scale, scale, 1.0f);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, image.textureId);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
        if (whole)
            Quad(0.0f, 0.0f, 8.0f, 8.0f);
        else
            BlendedQuad(image, 0.0f, 0.0f, 8.0f, 8.0f);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        Pixels out(tgtest::kGLWidth * tgtest::kGLHeight * 4);
        glReadPixels(0, 0, tgtest::kGLWidth, tgtest::kGLHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     out.data());
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        return out;
    }
};

TEST_F(QuadsTest, BlendedQuadLeavesThePixelsOfTheWholeQuad) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> shown;
    };
    // Magnified, bilinear filtering spreads each texel over its neighbours' pixels; on an edge,
    // the repeating texture carries it to the opposite edge too.
    const Case cases[] = {
        {"one texel in the middle", {{4, 3}}},
        {"a block off centre", {{2, 2}, {3, 2}, {2, 5}, {5, 4}}},
        {"the right column", {{7, 3}}},
        {"the bottom row", {{3, 0}}},
        {"a corner", {{7, 7}}},
        {"nothing", {}},
    };
    const float placements[][3] = {
        {40.0f, 30.0f, 20.0f}, {17.3f, 61.6f, 13.7f}, {100.5f, 9.25f, 3.0f}};
    for (const Case& c : cases) {
        const Texture image = Image(c.shown);
        for (const auto& p : placements) {
            SCOPED_TRACE(testing::Message()
                         << c.what << " at " << p[0] << "," << p[1] << " x" << p[2]);
            const Pixels whole = Draw(image, true, p[0], p[1], p[2]);
            const Pixels trimmed = Draw(image, false, p[0], p[1], p[2]);
            int differ = 0;
            for (size_t i = 0; i < whole.size(); ++i)
                differ += whole[i] != trimmed[i];
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST_F(QuadsTest, ClearingTheViewportLeavesWhatAnOpaqueBlackQuadLeaves) {
    // A view smaller than the surface: nothing outside it may change.
    const auto draw = [this](bool clear) {
        Background();
        glViewport(40, 30, 150, 100);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0.2f, 0.3f, 0.4f, 0.5f);
        if (clear) {
            ClearViewport(0.0f, 0.0f, 0.0f, 1.0f);
        } else {
            glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            Quad(0.0f, 0.0f, 1.0f, 1.0f);
        }
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        GLfloat after[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, after);
        EXPECT_FLOAT_EQ(after[2], 0.4f) << "the clear colour is left as it was";
        glViewport(0, 0, tgtest::kGLWidth, tgtest::kGLHeight);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        Pixels out(tgtest::kGLWidth * tgtest::kGLHeight * 4);
        glReadPixels(0, 0, tgtest::kGLWidth, tgtest::kGLHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     out.data());
        return out;
    };
    const Pixels quad = draw(false), clear = draw(true);
    EXPECT_TRUE(quad == clear);
    EXPECT_NE(quad[0] | quad[1] | quad[2], 0) << "the noise outside the view stays";
    EXPECT_EQ(quad[((50 * tgtest::kGLWidth) + 100) * 4], 0) << "inside the view it is black";
}

} // namespace
