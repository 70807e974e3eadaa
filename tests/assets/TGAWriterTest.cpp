#include "assets/TGAWriter.h"

#include "TGATestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace tgatest;

TEST(TGAWriterTest, WritesHeaderAndBottomRowFirstPixelsAsBGR) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6}; // two pixels, R G B
    const Bytes file = EncodeTGA(pixels, 2, 1, 24, false);
    EXPECT_EQ(file, Concat(Header(2, 1, 24, false), {3, 2, 1, 6, 5, 4}));
}

TEST(TGAWriterTest, CodesRunsAndRawStretchesInChunksOf128) {
    struct Case {
        const char* name;
        uint32_t width;
        Bytes pixels; // one byte per pixel, expanded to grey
        Bytes chunkHeaders;
    };
    Bytes run200(200, 5), raw130(130);
    for (size_t i = 0; i < raw130.size(); ++i)
        raw130[i] = static_cast<unsigned char>(i);
    const Case cases[] = {
        {"single pixel", 1, {9}, {0}},
        {"pair", 2, {9, 9}, {129}},
        {"run of 200", 200, run200, {255, 199}},
        {"raw of 130", 130, raw130, {127, 1}},
        {"raw then run", 4, {1, 2, 3, 3}, {1, 129}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes rgb;
        for (unsigned char v : c.pixels)
            rgb.insert(rgb.end(), {v, v, v});
        const Bytes file = EncodeTGA(rgb, c.width, 1, 24, true);
        ASSERT_FALSE(file.empty());
        // Walk the chunks and collect their headers.
        Bytes headers;
        size_t at = 18;
        while (at < file.size()) {
            const unsigned char h = file[at++];
            headers.push_back(h);
            at += (h < 128 ? h + 1 : 1) * 3;
        }
        EXPECT_EQ(at, file.size());
        EXPECT_EQ(headers, c.chunkHeaders);
    }
}

TEST(TGAWriterTest, RefusesWhatTheDecoderCannotRead) {
    const Bytes pixels(16 * 4, 0);
    EXPECT_TRUE(EncodeTGA(pixels, 0, 1, 24, false).empty());
    EXPECT_TRUE(EncodeTGA(pixels, 1, 0, 24, true).empty());
    EXPECT_TRUE(EncodeTGA(pixels, 65536, 1, 24, false).empty());
    EXPECT_TRUE(EncodeTGA(pixels, 1, 1, 16, false).empty());
    EXPECT_TRUE(EncodeTGA(pixels, 8, 3, 24, false).empty()); // too few pixels
    EXPECT_FALSE(EncodeTGA(pixels, 4, 4, 32, true).empty());
}

TEST(TGAWriterTest, WritesFiles) {
    tgtest::TempDir dir;
    const Bytes pixels = Pattern(3, 3, 3);
    ASSERT_TRUE(WriteTGAFile(dir.File("a.tga"), pixels, 3, 3, 24, true));
    EXPECT_EQ(dir.Read("a.tga"), EncodeTGA(pixels, 3, 3, 24, true));
    EXPECT_FALSE(WriteTGAFile("/nonexistent/a.tga", pixels, 3, 3, 24, true));
    EXPECT_FALSE(WriteTGAFile(dir.File("b.tga"), pixels, 3, 3, 32, true));
}

} // namespace
