#include "assets/ResWriter.h"
#include "assets/ResFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

uint32_t LE32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(ResWriterTest, LaysOutHeaderLumpsThenDirectory) {
    ResWriter writer;
    EXPECT_EQ(writer.AddLump({1, 2, 3, 4}, 1, 1), 0);
    EXPECT_EQ(writer.AddLump({9}, 3, 2), 1);
    const std::vector<unsigned char> b = writer.Build();
    ASSERT_EQ(b.size(), 24u + 5u + 2u * 28u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "QPAK");
    EXPECT_EQ(LE32(b, 12), 2u);
    EXPECT_EQ(LE32(b, 16), ~uint32_t(b.size()));
    EXPECT_EQ(LE32(b, 20), 29u);
    EXPECT_EQ(LE32(b, 29), 4u);      // size of lump 0
    EXPECT_EQ(LE32(b, 29 + 4), 24u); // its offset
    EXPECT_EQ(LE32(b, 57 + 4), 28u); // offset of lump 1
    EXPECT_EQ(b[28], 9);
}

TEST(ResWriterTest, LengthCheckMatchesWorkedExample) {
    // An archive of 1000 bytes carries ~1000.
    ResWriter writer;
    writer.AddLump(std::vector<unsigned char>(1000 - 24 - 28, 0x55));
    const std::vector<unsigned char> b = writer.Build();
    ASSERT_EQ(b.size(), 1000u);
    EXPECT_EQ(LE32(b, 16), 0xFFFFFC17u);
}

TEST(ResWriterTest, WrittenFileRoundTripsThroughReader) {
    tgtest::TempDir dir;
    ResWriter writer;
    for (int i = 0; i < 20; ++i)
        writer.AddLump(std::vector<unsigned char>(i * 7, static_cast<unsigned char>(i)), i % 4,
                       i % 3);
    ASSERT_TRUE(writer.WriteFile(dir.File("r.qpk")));
    RESFILE res;
    ASSERT_TRUE(res.Open(dir.File("r.qpk").c_str()));
    ASSERT_EQ(res.header.lumpCount, 20u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(res.directory[i].type, uint32_t(i % 4));
        EXPECT_EQ(res.directory[i].alphaMode, uint32_t(i % 3));
        void* data = nullptr;
        ASSERT_TRUE(res.LoadData(i, &data));
        const auto* bytes = static_cast<unsigned char*>(data);
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + res.directory[i].size),
                  std::vector<unsigned char>(i * 7, static_cast<unsigned char>(i)));
        delete[] bytes;
    }
}

TEST(ResWriterTest, UnwritablePathFails) {
    ResWriter writer;
    EXPECT_FALSE(writer.WriteFile("/nonexistent-folder/x.qpk"));
}

} // namespace
