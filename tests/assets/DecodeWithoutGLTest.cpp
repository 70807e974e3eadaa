// Decoding linked without OpenGL: archives, TGA and JPEG images come out of the assets library
// alone (this program links no GL library; a check beside it reads its dynamic section).
#include "assets/JPGLoader.h"
#include "assets/ResFile.h"
#include "assets/ResWriter.h"
#include "assets/TGALoader.h"
#include "assets/TGAWriter.h"

#include "MakeJPEG.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(DecodeWithoutGL, ArchiveLumpsOfTGAAndJPEG) {
    const Bytes rgb = {10, 20, 30, 40, 50, 60}; // 2 x 1
    const Bytes tga = EncodeTGA(rgb, 2, 1, 24, true);
    ASSERT_FALSE(tga.empty());
    const Bytes jpeg = tgtest::MakeJPEG(Bytes(8 * 4 * 3, 128), 8, 4, 3, JCS_RGB);
    ResWriter writer;
    writer.AddLump(tga, kResLumpTGA, 0);
    writer.AddLump(jpeg, kResLumpJPEG, 0);
    tgtest::TempDir dir;
    ASSERT_TRUE(writer.WriteFile(dir.File("p.qpk")));

    RESFILE archive;
    ASSERT_TRUE(archive.Open(dir.File("p.qpk").c_str()));
    Texture image;
    ASSERT_TRUE(archive.SeekLump(0));
    ASSERT_TRUE(LoadTGA2(&image, &archive.stream));
    EXPECT_EQ(image.format, kTextureRGB);
    EXPECT_EQ(Bytes(image.pixels.get(), image.pixels.get() + 6), rgb);

    void* data = nullptr;
    ASSERT_TRUE(archive.LoadData(1, &data));
    std::unique_ptr<unsigned char[]> owned(static_cast<unsigned char*>(data));
    Texture photo;
    ASSERT_TRUE(DecodeJPG(&photo, owned.get(), static_cast<long>(jpeg.size())));
    EXPECT_EQ(photo.width, 8u);
    EXPECT_EQ(photo.height, 4u);
    EXPECT_EQ(photo.format, kTextureRGB);
    EXPECT_NEAR(photo.pixels[0], 128, 2);
    EXPECT_FALSE(DecodeJPG(&photo, owned.get(), 10)) << "cut off";
}

// A record that claims a name no builder made goes without calling OpenGL.
TEST(DecodeWithoutGL, RecordsGoWithoutOpenGL) {
    Texture texture;
    texture.textureId = 7;
    texture = Texture();
    EXPECT_EQ(texture.textureId, 0u);
}

} // namespace
