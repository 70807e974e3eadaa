#include "assets/Texture.h"
#include "assets/TGALoader.h"
#include "assets/TGAWriter.h"

#include "HeadlessGL.h"
#include "TGATestUtil.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using tgatest::Bytes;

// A loaded (not built) texture holding `pixels` in the decoder's layout.
void Fill(Texture* t, const Bytes& pixels, uint32_t width, uint32_t height, uint32_t bits) {
    t->pixels.reset(new unsigned char[pixels.size()]);
    std::memcpy(t->pixels.get(), pixels.data(), pixels.size());
    t->width = width;
    t->height = height;
    t->bitsPerPixel = bits;
    t->format = bits == 32 ? GL_RGBA : GL_RGB;
}

Bytes ReadBack(GLuint name, uint32_t width, uint32_t height) {
    Bytes rgba(size_t(width) * height * 4, 0xAB);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

Bytes Alphas(const Bytes& rgba) {
    Bytes a;
    for (size_t i = 3; i < rgba.size(); i += 4)
        a.push_back(rgba[i]);
    return a;
}

class TextureTest : public tgtest::GLTest {};

// Three pixels: the key colour (bottom-left), a different colour, the key colour again.
const Bytes kKeyed = {10, 200, 30, 10, 200, 31, 10, 200, 30};

TEST_F(TextureTest, AlphaModesOf24BitImage) {
    struct Case {
        int mode;
        Bytes alphas;
    };
    const Case cases[] = {{0, {255, 255, 255}},
                          {1, {0, 255, 0}},
                          {2, {200, 200, 200}},
                          {7, {255, 255, 255}},
                          {-1, {255, 255, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Texture t;
        Fill(&t, kKeyed, 3, 1, 24);
        ASSERT_TRUE(BuildTexture(&t, c.mode));
        EXPECT_NE(t.textureId, 0u);
        EXPECT_EQ(t.pixels, nullptr);
        const Bytes rgba = ReadBack(t.textureId, 3, 1);
        EXPECT_EQ(Alphas(rgba), c.alphas);
        EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 3), (Bytes{10, 200, 30}));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(TextureTest, BrightnessIsLargestComponent) {
    Texture t;
    Fill(&t, {10, 20, 250, 90, 3, 4, 0, 0, 0}, 3, 1, 24);
    ASSERT_TRUE(BuildTexture(&t, 2));
    EXPECT_EQ(Alphas(ReadBack(t.textureId, 3, 1)), (Bytes{250, 90, 0}));
}

TEST_F(TextureTest, ThirtyTwoBitImageKeepsItsAlphaInEveryMode) {
    const Bytes pixels = {10, 20, 30, 77, 10, 20, 30, 0, 200, 1, 1, 128};
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Texture t;
        Fill(&t, pixels, 3, 1, 32);
        ASSERT_TRUE(BuildTexture(&t, mode));
        EXPECT_EQ(ReadBack(t.textureId, 3, 1), pixels);
        EXPECT_EQ(t.format, unsigned(GL_RGBA)); // still describes the source
        EXPECT_EQ(t.bitsPerPixel, 32u);
    }
}

TEST_F(TextureTest, SetsSamplingAndLeavesTextureBound) {
    Texture t;
    Fill(&t, tgatest::Pattern(4, 2, 3), 4, 2, 24);
    ASSERT_TRUE(BuildTexture(&t, 0));
    GLint bound = 0, wrapS = 0, wrapT = 0, minF = 0, magF = 0, components = 0, w = 0, h = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), t.textureId);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magF);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &components);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_REPEAT);
    EXPECT_EQ(minF, GL_LINEAR);
    EXPECT_EQ(magF, GL_LINEAR);
    EXPECT_TRUE(components == 4 || components == GL_RGBA) << components; // four components
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(t.width, 4u);
    EXPECT_EQ(t.format, unsigned(GL_RGB));
}

TEST_F(TextureTest, DecodedFileBuildsWithRowsInStoredOrder) {
    tgtest::TempDir dir;
    const Bytes pixels = tgatest::Pattern(3, 2, 3);
    ASSERT_TRUE(WriteTGAFile(dir.File("a.tga"), pixels, 3, 2, 24, true));
    Texture t;
    ASSERT_TRUE(LoadTGA(&t, dir.File("a.tga").c_str()));
    ASSERT_TRUE(BuildTexture(&t, 0));
    const Bytes rgba = ReadBack(t.textureId, 3, 2);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Bytes(rgba.begin() + i * 4, rgba.begin() + i * 4 + 3),
                  Bytes(pixels.begin() + i * 3, pixels.begin() + i * 3 + 3));
    }
}

TEST_F(TextureTest, AlphaFromSecondImage) {
    Texture colour, mask;
    Fill(&colour, kKeyed, 3, 1, 24);
    Fill(&mask, {0, 9, 9, 128, 9, 9, 255, 9, 9, 1, 1, 1}, 4, 1, 24); // may be larger
    ASSERT_TRUE(BuildTGATextureWithAlpha(&colour, &mask));
    EXPECT_EQ(colour.pixels, nullptr);
    EXPECT_NE(mask.pixels, nullptr); // only the colour pixels are released
    EXPECT_EQ(ReadBack(colour.textureId, 3, 1),
              (Bytes{10, 200, 30, 0, 10, 200, 31, 128, 10, 200, 30, 255}));
}

TEST_F(TextureTest, AlphaFromSecondImageReadsBothWithThreeBytesPerPixel) {
    Texture colour, mask;
    // A 32-bit colour image is still read with stride 3: its bytes 0..5 form two pixels.
    Fill(&colour, {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, 32);
    Fill(&mask, {40, 0, 0, 50, 0, 0}, 2, 1, 24);
    ASSERT_TRUE(BuildTGATextureWithAlpha(&colour, &mask));
    EXPECT_EQ(ReadBack(colour.textureId, 2, 1), (Bytes{1, 2, 3, 40, 4, 5, 6, 50}));
}

TEST_F(TextureTest, RefusesWhatCannotBeBuilt) {
    Texture empty, colour, small;
    EXPECT_FALSE(BuildTexture(&empty, 0));
    EXPECT_FALSE(BuildTexture(nullptr, 0));
    EXPECT_EQ(empty.textureId, 0u);

    Fill(&colour, tgatest::Pattern(4, 4, 3), 4, 4, 24);
    Fill(&small, tgatest::Pattern(3, 4, 3), 3, 4, 24);
    EXPECT_FALSE(BuildTGATextureWithAlpha(&colour, &small)); // mask smaller than the image
    EXPECT_FALSE(BuildTGATextureWithAlpha(&colour, &empty));
    EXPECT_FALSE(BuildTGATextureWithAlpha(&empty, &small));
    EXPECT_NE(colour.pixels, nullptr);
    EXPECT_EQ(colour.textureId, 0u);
}

TEST_F(TextureTest, DestructionDeletesTheGLTexture) {
    GLuint name = 0;
    {
        Texture t;
        Fill(&t, kKeyed, 3, 1, 24);
        ASSERT_TRUE(BuildTexture(&t, 1));
        name = t.textureId;
        EXPECT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
}

// RGBA pixels, bottom row first, clear except alpha 9 at the texels listed.
Bytes Inked(uint32_t width, uint32_t height, const std::vector<std::pair<uint32_t, uint32_t>>& at) {
    Bytes rgba(size_t(width) * height * 4, 60);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 0;
    for (auto [x, y] : at)
        rgba[(size_t(y) * width + x) * 4 + 3] = 9;
    return rgba;
}

TEST_F(TextureTest, AlphaBoxHoldsEveryTexelThatIsNotClear) {
    struct Case {
        const char* what;
        Bytes pixels;
        uint32_t width, height, bits;
        int mode;
        TexelRect box;
    };
    const Case cases[] = {
        {"opaque", Bytes(4 * 3 * 3, 7), 4, 3, 24, 0, {0, 0, 4, 3}},
        {"colour key", kKeyed, 3, 1, 24, 1, {1, 0, 2, 1}},
        {"all clear", Inked(5, 4, {}), 5, 4, 32, 0, {0, 0, 0, 0}},
        {"one texel", Inked(5, 4, {{2, 1}}), 5, 4, 32, 0, {2, 1, 3, 2}},
        {"opposite corners", Inked(5, 4, {{0, 3}, {4, 0}}), 5, 4, 32, 0, {0, 0, 5, 4}},
        // Rows that lie within the box so far and rows that widen it on either side.
        {"inner row after outer", Inked(6, 5, {{3, 1}, {1, 3}, {2, 2}}), 6, 5, 32, 0, {1, 1, 4, 4}},
        {"wider later row",
         Inked(6, 5, {{2, 0}, {1, 2}, {5, 2}, {3, 3}}),
         6,
         5,
         32,
         0,
         {1, 0, 6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture t;
        Fill(&t, c.pixels, c.width, c.height, c.bits);
        ASSERT_TRUE(BuildTexture(&t, c.mode));
        const TexelRect& box = t.alphaBox;
        EXPECT_EQ(box.Empty(), c.box.Empty());
        if (!c.box.Empty()) {
            EXPECT_EQ((std::vector<uint32_t>{box.x0, box.y0, box.x1, box.y1}),
                      (std::vector<uint32_t>{c.box.x0, c.box.y0, c.box.x1, c.box.y1}));
        }
    }
}

TEST_F(TextureTest, MovingHandsOverTheTexture) {
    Texture a;
    Fill(&a, kKeyed, 3, 1, 24);
    ASSERT_TRUE(BuildTexture(&a, 0));
    const uint32_t name = a.textureId;
    Texture b(std::move(a));
    EXPECT_EQ(a.textureId, 0u);
    EXPECT_EQ(b.textureId, name);
    Texture c;
    c = std::move(b);
    EXPECT_EQ(c.textureId, name);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(c.alphaBox.x1, 3u) << "the box goes with the texture";
    Texture shared;
    ShareTexture(c, &shared);
    EXPECT_EQ(shared.alphaBox.x1, 3u);
}

TEST(TextureNoGLTest, NeverBuiltTextureNeedsNoContext) {
    Texture t;
    t.pixels.reset(new unsigned char[12]);
    // Destruction releases the pixels and makes no GL call (no context is current here).
}

} // namespace
