// The scene's image package: lump 0 is not an image, lumps 1..6 are built at the sizes the
// overlay draws, and the banners carry alpha so they blend over the picture.
#include "BakedData.h"
#include "HeadlessGL.h"

#include <GL/gl.h>

#include <vector>

namespace {

class BakedImages : public tgtest::GLTest {};

struct ImageCase {
    int slot;
    uint32_t width, height; // 0: any size
};

std::vector<unsigned char> ReadBack(const Texture& t) {
    std::vector<unsigned char> rgba(size_t(t.width) * t.height * 4);
    glBindTexture(GL_TEXTURE_2D, t.textureId);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

TEST_F(BakedImages, PackageHoldsTheSixImagesAtTheirSizes) {
    Texture* raw = nullptr;
    int count = 0;
    ASSERT_TRUE(
        LoadTexturesFromDataFile(baketest::DataFile("quillon.trinketry").c_str(), &raw, &count));
    std::unique_ptr<Texture[]> textures(raw);
    ASSERT_GE(count, 7);
    EXPECT_EQ(textures[0].textureId, 0u) << "lump 0 is not an image";
    const ImageCase cases[] = {{1, 256, 32}, {2, 0, 0},    {3, 0, 0},
                               {4, 512, 32}, {5, 512, 32}, {6, 0, 0}};
    for (const ImageCase& c : cases) {
        const Texture& t = textures[c.slot];
        ASSERT_NE(t.textureId, 0u) << "image " << c.slot;
        if (c.width) {
            EXPECT_EQ(t.width, c.width) << "image " << c.slot;
            EXPECT_EQ(t.height, c.height) << "image " << c.slot;
        }
        // Every image blends: some pixels fully clear, some nearly opaque.
        std::vector<unsigned char> rgba = ReadBack(t);
        int clear = 0, solid = 0;
        for (size_t i = 3; i < rgba.size(); i += 4)
            clear += rgba[i]<8, solid += rgba[i]> 200;
        EXPECT_GT(clear, 0) << "image " << c.slot;
        EXPECT_GT(solid, 0) << "image " << c.slot;
    }
    // The title and subtitle keep the 4:1 and 2:1 shapes of the quads that show them.
    EXPECT_EQ(textures[2].width, 4 * textures[2].height);
    EXPECT_EQ(textures[3].width, 2 * textures[3].height);
}

} // namespace
