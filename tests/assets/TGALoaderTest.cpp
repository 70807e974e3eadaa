#include "assets/TGALoader.h"
#include "assets/ResFile.h"
#include "assets/ResWriter.h"
#include "assets/TGAWriter.h"

#include "TGATestUtil.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

using namespace tgatest;

Bytes Truncated(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

class TGALoaderTest : public ::testing::TestWithParam<Family> {
  protected:
    bool LoadBytes(const Bytes& bytes) { return Load(GetParam(), dir, bytes, &texture); }

    // Exactly one alert with this text and caption, and the texture left without pixels.
    void ExpectFailure(const Bytes& bytes, const char* text, const char* caption = "ERROR") {
        messages.clear();
        Texture fresh;
        EXPECT_FALSE(Load(GetParam(), dir, bytes, &fresh));
        EXPECT_EQ(fresh.pixels, nullptr);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].text, text);
        EXPECT_EQ(messages.messages()[0].caption, caption);
    }

    tgtest::TempDir dir;
    tgtest::CaptureMessages messages;
    Texture texture;
};

TEST_P(TGALoaderTest, SwapsBlueAndRedOfUncompressedImage) {
    const Bytes file = Concat(Header(2, 1, 24, false), {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(LoadBytes(file));
    ASSERT_NE(texture.pixels, nullptr);
    EXPECT_EQ(Bytes(texture.pixels.get(), texture.pixels.get() + 6), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(texture.format, unsigned(GL_RGB));
    EXPECT_EQ(texture.bitsPerPixel, 24u);
    EXPECT_EQ(texture.width, 2u);
    EXPECT_EQ(texture.height, 1u);
    EXPECT_EQ(texture.textureId, 0u);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_P(TGALoaderTest, KeepsAlphaOf32BitImage) {
    const Bytes file = Concat(Header(1, 1, 32, false), {10, 20, 30, 40});
    ASSERT_TRUE(LoadBytes(file));
    EXPECT_EQ(Bytes(texture.pixels.get(), texture.pixels.get() + 4), (Bytes{30, 20, 10, 40}));
    EXPECT_EQ(texture.format, unsigned(GL_RGBA));
}

TEST_P(TGALoaderTest, FillsScratchRecords) {
    ASSERT_TRUE(LoadBytes(Concat(Header(3, 2, 32, true), {133, 1, 2, 3, 4})));
    EXPECT_EQ(std::memcmp(tgaheader.Header, cTGAcompare, 12), 0);
    EXPECT_EQ(tga.header[0], 3);
    EXPECT_EQ(tga.header[4], 32);
    EXPECT_EQ(tga.Width, 3u);
    EXPECT_EQ(tga.Height, 2u);
    EXPECT_EQ(tga.Bpp, 32u);
    EXPECT_EQ(tga.bytesPerPixel, 4u);
    EXPECT_EQ(tga.imageSize, 24u);
}

TEST_P(TGALoaderTest, RunChunkRepeatsOnePixel) {
    // Header byte 131: a run of four copies of one pixel.
    ASSERT_TRUE(LoadBytes(Concat(Header(2, 2, 24, true), {131, 7, 8, 9})));
    EXPECT_EQ(Bytes(texture.pixels.get(), texture.pixels.get() + 12),
              (Bytes{9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}));
}

TEST_P(TGALoaderTest, ChunkHeaderBoundaries) {
    // 127: raw chunk of 128 pixels; 128: run of 1; 255: run of 128.  128 + 1 + 128 = 257.
    Bytes body = {127};
    for (int i = 0; i < 128; ++i)
        body.insert(body.end(), {static_cast<unsigned char>(i), 0, 0});
    body.insert(body.end(), {128, 0, 0, 200});
    body.insert(body.end(), {255, 0, 100, 0});
    ASSERT_TRUE(LoadBytes(Concat(Header(257, 1, 24, true), body)));
    const unsigned char* p = texture.pixels.get();
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(p[i * 3 + 2], i) << "raw pixel " << i;
    EXPECT_EQ(p[128 * 3], 200);
    for (int i = 129; i < 257; ++i)
        ASSERT_EQ(p[i * 3 + 1], 100) << "run pixel " << i;
}

TEST_P(TGALoaderTest, RoundTripsWriterOutput) {
    for (uint32_t bits : {24u, 32u}) {
        for (bool runLength : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << (runLength ? " rle" : " raw"));
            Bytes pixels = Pattern(37, 21, bits / 8);
            // Runs, including one longer than a chunk.
            for (size_t i = 0; i < 300 * (bits / 8); ++i)
                pixels[i] = static_cast<unsigned char>(i % (bits / 8));
            Texture t;
            ASSERT_TRUE(Load(GetParam(), dir, EncodeTGA(pixels, 37, 21, bits, runLength), &t));
            EXPECT_EQ(Bytes(t.pixels.get(), t.pixels.get() + pixels.size()), pixels);
        }
    }
}

TEST_P(TGALoaderTest, RejectsOtherImageKinds) {
    struct Case {
        const char* name;
        size_t at;
        unsigned char value;
    };
    const Case cases[] = {
        {"identification field", 0, 5},
        {"colour map", 1, 1},
        {"colour-mapped type", 2, 1},
        {"greyscale", 2, 3},
        {"type 9", 2, 9},
        {"type 11", 2, 11},
        {"x origin", 8, 1},
        {"y origin", 11, 1},
        {"colour map length", 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Concat(Header(1, 1, 24, false), {1, 2, 3});
        file[c.at] = c.value;
        ExpectFailure(file, "TGA file be type 2 or type 10 ", "Invalid Image");
    }
}

TEST_P(TGALoaderTest, ReportsEachShortOrInvalidPart) {
    struct Case {
        const char* name;
        Bytes file;
        const char* text;
    };
    const Case cases[] = {
        {"empty file", {}, "Could not read file header"},
        {"short header", Bytes(11, 0), "Could not read file header"},
        {"no info", Truncated(Header(1, 1, 24, false), 12), "Could not read info header"},
        {"short info", Truncated(Header(1, 1, 24, false), 17), "Could not read info header"},
        {"zero width", Concat(Header(0, 1, 24, false), {1, 2, 3}), "Invalid texture information"},
        {"zero height", Concat(Header(1, 0, 24, false), {1, 2, 3}), "Invalid texture information"},
        {"16 bits", Concat(Header(1, 1, 16, false), {1, 2, 3}), "Invalid texture information"},
        {"8 bits", Concat(Header(1, 1, 8, true), {0, 1}), "Invalid texture information"},
        {"size beyond 32 bits", Concat(Header(65535, 65535, 32, false), {1, 2, 3, 4}),
         "Invalid texture information"},
        {"size beyond 32 bits, rle", Concat(Header(65535, 65535, 32, true), {255, 1, 2, 3, 4}),
         "Invalid texture information"},
        {"pixels beyond the file", Concat(Header(2, 2, 24, false), Bytes(11, 1)),
         "Could not read image data"},
        {"no pixel data", Header(2, 2, 24, false), "Could not read image data"},
        {"huge image in a small file", Concat(Header(30000, 30000, 24, false), {1, 2, 3}),
         "Could not read image data"},
        {"no chunk at all", Header(2, 2, 24, true), "Could not read RLE header"},
        {"huge rle image in a small file", Concat(Header(30000, 30000, 24, true), {255, 1, 2, 3}),
         "Could not read RLE header"},
        {"huge rle image, raw chunk cut", Concat(Header(30000, 30000, 24, true), {5, 1, 2, 3}),
         "Could not read image data"},
        {"huge rle image, run pixel cut", Concat(Header(30000, 30000, 24, true), {200, 1, 2}),
         "Could not read from file"},
        {"no chunk header", Concat(Header(2, 1, 24, true), {128, 1, 2, 3}),
         "Could not read RLE header"},
        {"raw chunk pixel cut", Concat(Header(2, 1, 24, true), {1, 1, 2, 3, 4, 5}),
         "Could not read image data"},
        {"run chunk pixel cut", Concat(Header(2, 1, 24, true), {0, 1, 2, 3, 129, 4, 5}),
         "Could not read from file"},
        {"run past the image", Concat(Header(2, 1, 24, true), {0, 1, 2, 3, 129, 4, 5, 6}),
         "Too many pixels read"},
        {"raw chunk past the image", Concat(Header(2, 1, 24, true), {2, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         "Too many pixels read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFailure(c.file, c.text);
    }
}

TEST_P(TGALoaderTest, RunOfThreeWithTwoLeftWritesNothingPastTheImage) {
    // 3 pixels: one raw pixel, then a run of 3 where only 2 remain.
    ExpectFailure(Concat(Header(3, 1, 24, true), {0, 1, 2, 3, 130, 4, 5, 6}),
                  "Too many pixels read");
}

INSTANTIATE_TEST_SUITE_P(Families, TGALoaderTest,
                         ::testing::Values(Family::Stream, Family::File, Family::Memory),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST(TGALoaderSourceTest, MissingSourcesCannotBeOpened) {
    tgtest::CaptureMessages messages;
    Texture texture;
    std::ifstream closed;
    EXPECT_FALSE(LoadTGA2(&texture, nullptr));
    EXPECT_FALSE(LoadTGA2(&texture, &closed));
    EXPECT_FALSE(LoadTGA(&texture, "/nonexistent/none.tga"));
    EXPECT_FALSE(LoadTGA(&texture, nullptr));
    ASSERT_EQ(messages.messages().size(), 4u);
    for (const auto& m : messages.messages()) {
        EXPECT_EQ(m.text, "Could not open texture file");
        EXPECT_EQ(m.caption, "ERROR");
    }
}

TEST(TGALoaderSourceTest, FailedStreamCannotGiveHeader) {
    tgtest::TempDir dir;
    dir.Write("t.tga", Concat(Header(1, 1, 24, false), {1, 2, 3}));
    std::ifstream stream(dir.File("t.tga"), std::ios::binary);
    stream.setstate(std::ios::failbit);
    tgtest::CaptureMessages messages;
    Texture texture;
    EXPECT_FALSE(LoadTGA2(&texture, &stream));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Could not read file header");
}

TEST(TGALoaderSourceTest, ReadsImagesStraightFromArchiveLumps) {
    tgtest::TempDir dir;
    const Bytes a = Pattern(5, 3, 3), b = Pattern(4, 4, 4);
    ResWriter writer;
    writer.AddLump({1, 2, 3}, 9);
    writer.AddLump(EncodeTGA(a, 5, 3, 24, true), 1, 1);
    writer.AddLump(EncodeTGA(b, 4, 4, 32, false), 1, 2);
    ASSERT_TRUE(writer.WriteFile(dir.File("p.qpk")));

    RESFILE res;
    ASSERT_TRUE(res.Open(dir.File("p.qpk").c_str()));
    Texture first, second;
    ASSERT_TRUE(res.SeekLump(2));
    ASSERT_TRUE(LoadTGA2(&second, &res.stream));
    // The stream is left open and where the image ended.
    EXPECT_TRUE(res.stream.is_open());
    EXPECT_EQ(uint64_t(res.stream.tellg()), res.directory[2].offset + res.directory[2].size);
    ASSERT_TRUE(res.SeekLump(1));
    ASSERT_TRUE(LoadTGA2(&first, &res.stream));
    EXPECT_EQ(Bytes(first.pixels.get(), first.pixels.get() + a.size()), a);
    EXPECT_EQ(Bytes(second.pixels.get(), second.pixels.get() + b.size()), b);
}

#if defined(__SANITIZE_ADDRESS__)
#define TG_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TG_UNDER_ASAN 1
#endif
#endif

#ifndef TG_UNDER_ASAN
// In a death-test child: caps the address space at 1 GiB, loads `path` and exits with 0 when the
// load failed with the one alert `text` and left no pixels.
[[noreturn]] void LoadUnderCap(const std::string& path, bool fileFamily,
                               const char* text = "Could not allocate memory for image") {
    const rlimit cap = {1u << 30, 1u << 30};
    setrlimit(RLIMIT_AS, &cap);
    tgtest::CaptureMessages messages;
    Texture texture;
    std::ifstream stream(path, std::ios::binary);
    const bool ok = fileFamily ? LoadTGA(&texture, path.c_str()) : LoadTGA2(&texture, &stream);
    const bool reported = messages.messages().size() == 1 && messages.messages()[0].text == text &&
                          messages.messages()[0].caption == "ERROR";
    std::_Exit(!ok && reported && !texture.pixels ? 0 : 1);
}
#endif

// The largest image that fits 32 bits (4 GiB of pixels) whose shortest run-length coding fits
// a 48 MB sparse file, loaded in a child whose address space is capped at 1 GiB.
TEST(TGALoaderSourceTest, ReportsPixelMemoryThatCannotBeHad) {
#ifdef TG_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
#else
    tgtest::TempDir dir;
    dir.Write("big.tga", Concat(Header(65535, 21845, 24, true), {255, 1, 2, 3}));
    ASSERT_EQ(truncate(dir.File("big.tga").c_str(), 48 << 20), 0);
    for (bool fileFamily : {false, true}) {
        SCOPED_TRACE(fileFamily ? "file" : "stream");
        EXPECT_EXIT(LoadUnderCap(dir.File("big.tga"), fileFamily), ::testing::ExitedWithCode(0),
                    "");
    }
#endif
}

// Images far larger than the memory allowed, cut off after a few bytes: the alert names the
// read that fails, not the memory the image would have needed.
TEST(TGALoaderSourceTest, CutOffImageTakesNoPixelMemory) {
#ifdef TG_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
#else
    tgtest::TempDir dir;
    dir.Write("raw.tga", Concat(Header(65535, 16384, 32, false), {1, 2, 3, 4}));
    dir.Write("rle.tga", Concat(Header(65535, 16384, 32, true), {255, 1, 2, 3, 4}));
    for (bool fileFamily : {false, true}) {
        SCOPED_TRACE(fileFamily ? "file" : "stream");
        EXPECT_EXIT(LoadUnderCap(dir.File("raw.tga"), fileFamily, "Could not read image data"),
                    ::testing::ExitedWithCode(0), "");
        EXPECT_EXIT(LoadUnderCap(dir.File("rle.tga"), fileFamily, "Could not read RLE header"),
                    ::testing::ExitedWithCode(0), "");
    }
#endif
}

TEST(TGALoaderSourceTest, BodyDecodersRefuseMissingSources) {
    tgtest::CaptureMessages messages;
    Texture texture;
    EXPECT_FALSE(LoadUncompressedTGA2(&texture, nullptr));
    EXPECT_FALSE(LoadCompressedTGA2(&texture, nullptr));
    EXPECT_FALSE(LoadUncompressedTGA(&texture, "x", nullptr));
    EXPECT_FALSE(LoadCompressedTGA(&texture, "x", nullptr));
    EXPECT_EQ(messages.messages().size(), 4u);
}

} // namespace
