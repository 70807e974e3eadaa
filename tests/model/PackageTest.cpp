// Model and texture packages and JPEG textures, on the headless OpenGL context with real
// archives, TGA images and JPEG data made by libjpeg.
#include "CaptureMessages.h"
#include "HeadlessGL.h"
#include "MakeJPEG.h"
#include "ModelFixtures.h"
#include "TempDir.h"

#include "assets/JPGLoader.h"
#include "assets/ModelPackage.h"
#include "assets/ResFile.h"
#include "assets/ResWriter.h"
#include "assets/TGAWriter.h"

#include <GL/gl.h>

#include <cstdio>
#include <fstream>
#include <jpeglib.h>
#include <memory>
#include <set>

using namespace modeltest;
using tgtest::MakeJPEG;

namespace {

// 64 x 32: the top 16 rows red, the bottom 16 rows blue.
std::vector<unsigned char> RedOverBlueJPEG() {
    // The buffer starts zeroed, so green stays 0 everywhere. Rows 0 to 15, the top of the picture,
    // get full red and rows 16 to 31 full blue.
    std::vector<unsigned char> rgb(64 * 32 * 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &rgb[(y * 64 + x) * 3];
            p[0] = y < 16 ? 255 : 0;
            p[2] = y < 16 ? 0 : 255;
        }
    return MakeJPEG(rgb, 64, 32, 3, JCS_RGB);
}

std::vector<unsigned char> GreyTGA(unsigned char grey) {
    // A 4 x 4 image at 24 bits where every channel of every pixel is `grey`, 18 + 48 = 66 bytes in
    // all.
    return EncodeTGA(std::vector<unsigned char>(4 * 4 * 3, grey), 4, 4, 24, false);
}

// The texture's level 0 as RGBA, bottom row first.
std::vector<unsigned char> ReadBack(const Texture& t) {
    // Rows are read tightly packed with alignment 1. Asking for RGBA from an RGB texture fills
    // alpha with 255, which the tests below rely on.
    std::vector<unsigned char> rgba(size_t(t.width) * t.height * 4);
    glBindTexture(GL_TEXTURE_2D, t.textureId);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// count starts at -1 so a test can tell whether a loader wrote it. TearDown frees the texture
// array before the GL context goes away, since freeing the array deletes the texture names.
class Packages : public tgtest::GLTest {
  protected:
    // A model package: lump 0 the model, then `lumps` as given.
    std::string WriteModelPackage(ResWriter& archive) {
        // Every call writes the same path, so each write replaces the previous package.
        const std::string path = dir.File("m.qpk");
        EXPECT_TRUE(archive.WriteFile(path));
        return path;
    }
    ResWriter ModelArchive(const MS3DModelDesc& model) {
        ResWriter archive;
        // The encoded model becomes lump 0 with type 0.
        archive.AddLump(Encode(model), 0, 0);
        return archive;
    }
    MS3DModelDesc OneGroup(int8_t material) {
        MS3DModelDesc d = TwoJointModel();
        d.groups[0].materialIndex = material;
        return d;
    }
    tgtest::TempDir dir;
    tgtest::CaptureMessages messages;
    Texture* textures = nullptr;
    int count = -1;
    void TearDown() override {
        delete[] textures;
        GLTest::TearDown();
    }
};

} // namespace

TEST_F(Packages, JPEGLumpLandsBottomRowFirstAsRGB) {
    // A material index of 0 gives the group a material, while the JPEG lump becomes the single
    // texture slot.
    ResWriter archive = ModelArchive(OneGroup(0));
    archive.AddLump(RedOverBlueJPEG(), kResLumpJPEG, 0);
    MS3D model;
    ASSERT_TRUE(LoadModel(WriteModelPackage(archive).c_str(), &model, &textures, &count));
    ASSERT_EQ(count, 1);
    const Texture& t = textures[0];
    EXPECT_EQ(t.width, 64u);
    EXPECT_EQ(t.height, 32u);
    EXPECT_EQ(t.format, GLenum(GL_RGB));
    EXPECT_NE(t.textureId, 0u);
    // The decoded pixels are released once uploaded; only the GL texture remains.
    EXPECT_FALSE(t.pixels);
    const std::vector<unsigned char> rgba = ReadBack(t);
    const unsigned char* firstRow = &rgba[0];
    // The first row read back is the bottom of the picture and row 31 the top. Every ninth column
    // is sampled with margins of 16 around 0 and 255, since JPEG is lossy.
    const unsigned char* lastRow = &rgba[31 * 64 * 4];
    for (int x = 0; x < 64; x += 9) {
        EXPECT_LT(firstRow[x * 4 + 0], 16) << "bottom of the picture is blue";
        EXPECT_GT(firstRow[x * 4 + 2], 239);
        EXPECT_GT(lastRow[x * 4 + 0], 239) << "top of the picture is red";
        EXPECT_LT(lastRow[x * 4 + 2], 16);
        EXPECT_EQ(lastRow[x * 4 + 3], 255);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Packages, GreyscaleJPEGExpandsToRGB) {
    std::vector<unsigned char> jpeg =
        MakeJPEG(std::vector<unsigned char>(16 * 8, 200), 16, 8, 1, JCS_GRAYSCALE);
    Texture t;
    // A greyscale image of value 200 is widened to three equal channels. Alpha mode 2 derives
    // alpha from brightness, so alpha also reads about 200.
    ASSERT_TRUE(BuildJPGTexture(&t, jpeg.data(), static_cast<long>(jpeg.size()), 2));
    EXPECT_EQ(t.format, GLenum(GL_RGB));
    EXPECT_EQ(t.bitsPerPixel, 24u);
    const std::vector<unsigned char> rgba = ReadBack(t);
    EXPECT_NEAR(rgba[0], 200, 2);
    EXPECT_NEAR(rgba[1], 200, 2);
    EXPECT_NEAR(rgba[2], 200, 2);
    EXPECT_NEAR(rgba[3], 200, 2) << "alpha mode 2: alpha from brightness";
}

TEST_F(Packages, UndecodableJPEGFailsSilently) {
    const std::vector<unsigned char> good = RedOverBlueJPEG();
    std::vector<unsigned char> cmyk =
        MakeJPEG(std::vector<unsigned char>(16 * 16 * 4, 90), 16, 16, 4, JCS_CMYK);
    std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<unsigned char> garbage(500, 0x5A);
    std::vector<unsigned char> headerOnly(good.begin(), good.begin() + 20);
    std::vector<unsigned char> flipped = good;
    // Every seventh byte from a third of the way in is inverted, while the final two bytes are
    // left as they were.
    for (size_t i = good.size() / 3; i < good.size() - 2; i += 7)
        flipped[i] ^= 0xFF;
    struct Case {
        const char* what;
        std::vector<unsigned char>* data;
    } cases[] = {{"CMYK", &cmyk},
                 {"truncated", &truncated},
                 {"garbage", &garbage},
                 {"header only", &headerOnly},
                 {"damaged entropy data", &flipped}};
    // Each failure must leave no texture name and no pixel buffer. A zero length and null data
    // fail too, all without raising a message.
    for (const Case& c : cases) {
        Texture t;
        EXPECT_FALSE(BuildJPGTexture(&t, c.data->data(), static_cast<long>(c.data->size()), 0))
            << c.what;
        EXPECT_EQ(t.textureId, 0u) << c.what;
        EXPECT_FALSE(t.pixels) << c.what;
    }
    Texture t;
    EXPECT_FALSE(BuildJPGTexture(&t, garbage.data(), 0, 0));
    EXPECT_FALSE(BuildJPGTexture(&t, nullptr, 10, 0));
    EXPECT_TRUE(messages.messages().empty());

    ResWriter archive = ModelArchive(OneGroup(0));
    archive.AddLump(truncated, kResLumpJPEG, 0);
    MS3D model;
    EXPECT_FALSE(LoadModel(WriteModelPackage(archive).c_str(), &model, &textures, &count));
    // A failing JPEG inside a package still makes LoadModel fail, but the one-slot array was
    // already handed out and stays for TearDown to free.
    EXPECT_EQ(count, 1) << "the array is handed over before the failure";
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(Packages, SingleLumpModelGetsAnEmptyArray) {
    // Its group names a material, as every real model's groups do.
    ResWriter archive = ModelArchive(OneGroup(0));
    MS3D model;
    // A package holding only the model succeeds with count 0 and a non-null empty array. LoadModel
    // does not run InitialSetup, so there is no skeleton yet.
    ASSERT_TRUE(LoadModel(WriteModelPackage(archive).c_str(), &model, &textures, &count));
    EXPECT_EQ(count, 0);
    EXPECT_NE(textures, nullptr);
    EXPECT_EQ(model.numJoints, 2);
    EXPECT_FALSE(model.skeleton) << "not set up";
}

TEST_F(Packages, LumpsOfOtherTypesStayEmpty) {
    MS3DModelDesc d = OneGroup(1);
    ResWriter archive = ModelArchive(d);
    // There is one slot per lump after the model. The type-2 lump yields slot 0 with no texture,
    // and the TGA fills slot 1.
    archive.AddLump({1, 2, 3}, 2, 0);
    archive.AddLump(GreyTGA(77), kResLumpTGA, 0);
    MS3D model;
    ASSERT_TRUE(LoadModel(WriteModelPackage(archive).c_str(), &model, &textures, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(textures[0].textureId, 0u);
    EXPECT_NE(textures[1].textureId, 0u);
    EXPECT_EQ(ReadBack(textures[1])[0], 77);
}

// A package holding one image for several materials builds it once; an image differing in its
// bytes or alpha mode gets its own texture.
TEST_F(Packages, RepeatedImageLumpsShareOneTexture) {
    // Lumps 0 and 2 are identical, and so are 4 and 5, so those pairs must share a name. Lump 1
    // differs in bytes and lump 3 only in alpha mode, so the set of names for lumps 0, 1, 3 and 4
    // must hold four.
    ResWriter archive = ModelArchive(OneGroup(0));
    archive.AddLump(GreyTGA(50), kResLumpTGA, 0);
    archive.AddLump(GreyTGA(60), kResLumpTGA, 0);
    archive.AddLump(GreyTGA(50), kResLumpTGA, 0);
    archive.AddLump(GreyTGA(50), kResLumpTGA, 1);
    archive.AddLump(RedOverBlueJPEG(), kResLumpJPEG, 0);
    archive.AddLump(RedOverBlueJPEG(), kResLumpJPEG, 0);
    MS3D model;
    ASSERT_TRUE(LoadModel(WriteModelPackage(archive).c_str(), &model, &textures, &count));
    ASSERT_EQ(count, 6);
    EXPECT_EQ(textures[2].textureId, textures[0].textureId);
    EXPECT_EQ(textures[5].textureId, textures[4].textureId);
    EXPECT_EQ(textures[5].width, 64u);
    const std::set<uint32_t> own = {textures[0].textureId, textures[1].textureId,
                                    textures[3].textureId, textures[4].textureId};
    EXPECT_EQ(own.size(), 4u);
    EXPECT_EQ(ReadBack(textures[2]), ReadBack(textures[0]));
    // The image is one colour throughout, so alpha mode 1 keys out every pixel, the first
    // included.
    EXPECT_EQ(ReadBack(textures[3])[3], 0) << "the colour-keyed copy keys its alpha";

    // Freeing the array deletes each texture once; the names are then gone.
    const GLuint shared = textures[0].textureId;
    // The shared name appears in two slots. After the array is freed it must be gone, with no GL
    // error from a second delete.
    delete[] textures;
    textures = nullptr;
    EXPECT_EQ(glIsTexture(shared), GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Packages, CorruptTGAFailsAfterOneAlertKeepingEarlierTextures) {
    ResWriter archive = ModelArchive(OneGroup(0));
    archive.AddLump(GreyTGA(10), kResLumpTGA, 0);
    std::vector<unsigned char> corrupt = GreyTGA(20);
    // Byte 2 of a TGA header is the image type.
    corrupt[2] = 9; // not type 2 or 10
    archive.AddLump(corrupt, kResLumpTGA, 0);
    MS3D model;
    EXPECT_FALSE(LoadModel(WriteModelPackage(archive).c_str(), &model, &textures, &count));
    // The first image stays loaded, the corrupt one leaves slot 1 empty, and exactly one alert is
    // shown.
    ASSERT_EQ(count, 2);
    EXPECT_NE(textures[0].textureId, 0u);
    EXPECT_EQ(textures[1].textureId, 0u);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].caption, "Invalid Image");
}

// Loading hands back whatever the package holds; whether the materials fit the textures is
// asked by whoever draws the model with them.
TEST_F(Packages, MaterialsAreCheckedWhenDrawnNotWhenLoaded) {
    struct Case {
        int8_t material;
        int textures;
        bool fits;
    } cases[] = {{-1, 0, true},  {0, 0, false}, {0, 1, true}, {1, 1, false},
                 {-2, 1, false}, {3, 4, true},  {4, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.material) << " with " << c.textures);
        ResWriter archive = ModelArchive(OneGroup(c.material));
        for (int i = 0; i < c.textures; ++i)
            archive.AddLump(GreyTGA(1), kResLumpTGA, 0);
        MS3D model;
        // The previous iteration's array is freed first, because TearDown frees only the last one.
        delete[] textures;
        textures = nullptr;
        ASSERT_TRUE(LoadModel(WriteModelPackage(archive).c_str(), &model, &textures, &count));
        EXPECT_EQ(count, c.textures);
        EXPECT_EQ(model.MaterialsFit(count), c.fits);
    }
}

TEST_F(Packages, NoModelObjectTouchesNothing) {
    ResWriter archive = ModelArchive(OneGroup(-1));
    // Without a model object the call fails before writing either output, so textures stays null
    // and count stays -1.
    EXPECT_FALSE(LoadModel(WriteModelPackage(archive).c_str(), nullptr, &textures, &count));
    EXPECT_EQ(textures, nullptr);
    EXPECT_EQ(count, -1);
}

TEST_F(Packages, BadArchivesAndModelsFail) {
    MS3D model;
    // An absent package, one whose lump 0 is an image, and an empty archive all fail. The
    // image-as-model case leaves the model with no vertices.
    EXPECT_FALSE(LoadModel(dir.File("absent.qpk").c_str(), &model, &textures, &count));
    ResWriter notAModel;
    notAModel.AddLump(GreyTGA(1), kResLumpTGA, 0);
    EXPECT_FALSE(LoadModel(WriteModelPackage(notAModel).c_str(), &model, &textures, &count));
    EXPECT_EQ(model.numVertices, 0);
    ResWriter empty;
    EXPECT_FALSE(LoadModel(WriteModelPackage(empty).c_str(), &model, &textures, &count));
    EXPECT_EQ(textures, nullptr);
}

// Lump 0's directory size one byte short: the model's last byte belongs to the next lump.
TEST_F(Packages, ModelMustEndInsideItsLump) {
    ResWriter archive = ModelArchive(OneGroup(-1));
    archive.AddLump({0}, 2, 0);
    std::vector<unsigned char> bytes = archive.Build();
    // The archive header holds the directory offset as a little-endian 32-bit value in bytes 20 to
    // 23. The directory's first byte is the low byte of lump 0's size.
    const size_t directory = bytes[20] | bytes[21] << 8 | bytes[22] << 16 | size_t(bytes[23]) << 24;
    bytes[directory] -= 1; // size of lump 0 (the model is longer than 255 bytes, no borrow)
    // After lowering the low byte it must not read 0xFF, which would mean it wrapped from 0 and
    // the size changed by more than one.
    ASSERT_NE(bytes[directory], 0xFF);
    const std::string path = dir.File("short.qpk");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    MS3D model;
    EXPECT_FALSE(LoadModel(path.c_str(), &model, &textures, &count));
    EXPECT_EQ(textures, nullptr);
}

TEST_F(Packages, TexturePackageLoadsOnlyTGA) {
    ResWriter archive;
    // Lump 0 here is a one-byte placeholder of type 0. Every lump, the placeholder included, gets
    // a slot, so four lumps give count 4.
    archive.AddLump({0}, 0, 0);
    archive.AddLump(GreyTGA(40), kResLumpTGA, 0);
    archive.AddLump(RedOverBlueJPEG(), kResLumpJPEG, 0);
    archive.AddLump(GreyTGA(50), kResLumpTGA, 1);
    const std::string path = dir.File("t.trinketry");
    ASSERT_TRUE(archive.WriteFile(path));
    ASSERT_TRUE(LoadTexturesFromDataFile(path.c_str(), &textures, &count));
    ASSERT_EQ(count, 4);
    EXPECT_EQ(textures[0].textureId, 0u);
    EXPECT_NE(textures[1].textureId, 0u);
    EXPECT_EQ(textures[2].textureId, 0u) << "JPEG lumps are not loaded from texture packages";
    EXPECT_NE(textures[3].textureId, 0u);
    EXPECT_EQ(ReadBack(textures[3])[3], 0) << "alpha mode 1 keys out the corner colour";
}

TEST_F(Packages, TexturePackageFailures) {
    // An absent package leaves textures null. A 3-byte TGA lump fails with one message after count
    // has been set to 1.
    EXPECT_FALSE(LoadTexturesFromDataFile(dir.File("absent").c_str(), &textures, &count));
    EXPECT_EQ(textures, nullptr);
    ResWriter archive;
    archive.AddLump({1, 2, 3}, kResLumpTGA, 0);
    const std::string path = dir.File("t.trinketry");
    ASSERT_TRUE(archive.WriteFile(path));
    EXPECT_FALSE(LoadTexturesFromDataFile(path.c_str(), &textures, &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(messages.messages().size(), 1u);
}

// Lump 0's directory size one byte short of its image: the image's last byte belongs to the
// next lump, and the decoder, which sees only its own lump, says the data ends.
TEST_F(Packages, ImageMustEndInsideItsLump) {
    ResWriter archive;
    archive.AddLump(GreyTGA(40), kResLumpTGA, 0);
    archive.AddLump(GreyTGA(50), kResLumpTGA, 0);
    std::vector<unsigned char> bytes = archive.Build();
    const size_t directory = bytes[20] | bytes[21] << 8 | bytes[22] << 16 | size_t(bytes[23]) << 24;
    ASSERT_NE(bytes[directory], 0);
    // The lump is 66 bytes long, so its low byte is nonzero and drops to 65, cutting the last
    // pixel byte.
    bytes[directory] -= 1; // size of lump 0: 18 + 4 * 4 * 3 bytes
    const std::string path = dir.File("short.trinketry");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_FALSE(LoadTexturesFromDataFile(path.c_str(), &textures, &count));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Could not read image data");
}
