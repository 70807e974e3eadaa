#include "assets/ResFile.h"
#include "assets/ResWriter.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void PutLE32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Rewrites lengthCheck so that the archive matches its (possibly edited) length.
void FixLength(Bytes& bytes) {
    PutLE32(bytes, 16, ~static_cast<uint32_t>(bytes.size()));
}

Bytes ThreeLumps() {
    ResWriter writer;
    writer.AddLump({'a', 'b', 'c'}, 1, 2);
    writer.AddLump({}, 7, 0);
    writer.AddLump({'x', 'y', 'z', 'w', 'v'}, 3, 1);
    return writer.Build();
}

class ResFileTest : public ::testing::Test {
  protected:
    std::string Save(const Bytes& bytes) {
        dir.Write("a.qpk", bytes);
        return dir.File("a.qpk");
    }
    tgtest::TempDir dir;
    RESFILE res;
};

TEST_F(ResFileTest, ConstructedReaderIsClosed) {
    EXPECT_EQ(res.fileLength, 0u);
    EXPECT_FALSE(res.stream.is_open());
    EXPECT_EQ(res.directory, nullptr);
    EXPECT_FALSE(res.SeekLump(0));
}

TEST_F(ResFileTest, OpensArchiveAndReadsDirectory) {
    const Bytes bytes = ThreeLumps();
    ASSERT_TRUE(res.Open(Save(bytes).c_str()));
    EXPECT_EQ(res.fileLength, bytes.size());
    EXPECT_EQ(std::memcmp(res.header.magic, "QPAK", 4), 0);
    EXPECT_EQ(res.header.lumpCount, 3u);
    EXPECT_EQ(res.header.lengthCheck, ~static_cast<uint32_t>(bytes.size()));
    ASSERT_NE(res.directory, nullptr);
    EXPECT_EQ(res.directory[0].size, 3u);
    EXPECT_EQ(res.directory[0].type, 1u);
    EXPECT_EQ(res.directory[0].alphaMode, 2u);
    EXPECT_EQ(res.directory[1].size, 0u);
    EXPECT_EQ(res.directory[1].type, 7u);
    EXPECT_EQ(res.directory[2].type, 3u);
    EXPECT_EQ(res.directory[2].alphaMode, 1u);

    ASSERT_TRUE(res.SeekLump(2));
    char got[5];
    ASSERT_TRUE(res.stream.read(got, 5));
    EXPECT_EQ(std::string(got, 5), "xyzwv");
}

TEST_F(ResFileTest, LoadDataCopiesWholeLump) {
    ASSERT_TRUE(res.Open(Save(ThreeLumps()).c_str()));
    void* data = nullptr;
    ASSERT_TRUE(res.LoadData(0, &data));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), 3), "abc");
    delete[] static_cast<unsigned char*>(data);
}

TEST_F(ResFileTest, ZeroSizeLumpLoadsAsEmptyArray) {
    ASSERT_TRUE(res.Open(Save(ThreeLumps()).c_str()));
    void* data = nullptr;
    ASSERT_TRUE(res.LoadData(1, &data));
    EXPECT_NE(data, nullptr);
    delete[] static_cast<unsigned char*>(data);
}

TEST_F(ResFileTest, EmptyDirectoryOpensButHasNoLumps) {
    ASSERT_TRUE(res.Open(Save(ResWriter().Build()).c_str()));
    EXPECT_EQ(res.header.lumpCount, 0u);
    EXPECT_FALSE(res.SeekLump(0));
    void* data = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(res.LoadData(0, &data));
    EXPECT_EQ(data, reinterpret_cast<void*>(0x1));
}

TEST_F(ResFileTest, MissingFileFails) {
    EXPECT_FALSE(res.Open(dir.File("none.qpk").c_str()));
}

struct BadArchive {
    const char* name;
    void (*damage)(Bytes&);
};

const BadArchive kBadArchives[] = {
    {"shorter than a header", [](Bytes& b) { b.resize(23); }},
    {"empty file", [](Bytes& b) { b.clear(); }},
    {"magic in lower case", [](Bytes& b) { std::memcpy(b.data(), "qpak", 4); }},
    {"other magic", [](Bytes& b) { std::memcpy(b.data(), "PACK", 4); }},
    {"one byte longer than recorded", [](Bytes& b) { b.push_back(0); }},
    {"one byte shorter than recorded", [](Bytes& b) { b.pop_back(); }},
    {"directory runs past the end",
     [](Bytes& b) {
         PutLE32(b, 12, 4); // one entry more than stored
     }},
    {"directory offset past the end",
     [](Bytes& b) { PutLE32(b, 20, static_cast<uint32_t>(b.size()) + 100); }},
    {"directory offset wraps 32 bits", [](Bytes& b) { PutLE32(b, 20, 0xFFFFFFF0u); }},
    {"hostile lump count", [](Bytes& b) { PutLE32(b, 12, 0xFFFFFFFFu); }},
};

TEST_F(ResFileTest, RejectsDamagedArchives) {
    for (const BadArchive& bad : kBadArchives) {
        SCOPED_TRACE(bad.name);
        Bytes bytes = ThreeLumps();
        bad.damage(bytes);
        const bool lengthCase = std::strstr(bad.name, "recorded") != nullptr;
        if (!lengthCase && bytes.size() >= 24)
            FixLength(bytes);
        RESFILE reader;
        EXPECT_FALSE(reader.Open(Save(bytes).c_str()));
        reader.Close();
        EXPECT_EQ(reader.directory, nullptr);
        EXPECT_FALSE(reader.stream.is_open());
    }
}

TEST_F(ResFileTest, HostileCountIsRefusedBeforeAnyAllocation) {
    Bytes bytes = ThreeLumps();
    PutLE32(bytes, 12, 0x20000000u); // 15 GB of directory entries
    FixLength(bytes);
    EXPECT_FALSE(res.Open(Save(bytes).c_str()));
    EXPECT_EQ(res.directory, nullptr);
}

TEST_F(ResFileTest, BadIndexLeavesStreamWhereItWas) {
    ASSERT_TRUE(res.Open(Save(ThreeLumps()).c_str()));
    ASSERT_TRUE(res.SeekLump(2));
    const std::streampos before = res.stream.tellg();
    for (int index : {3, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(res.SeekLump(index));
        void* data = nullptr;
        EXPECT_FALSE(res.LoadData(index, &data));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(res.stream.tellg(), before);
    }
}

TEST_F(ResFileTest, LumpBeyondFileFailsLoadDataWithoutBuffer) {
    Bytes bytes = ThreeLumps();
    const uint32_t directoryOffset = bytes[20] | bytes[21] << 8 | bytes[22] << 16 | bytes[23] << 24;
    PutLE32(bytes, directoryOffset, 1000); // lump 0 now claims 1000 bytes
    ASSERT_TRUE(res.Open(Save(bytes).c_str()));
    void* data = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(res.LoadData(0, &data));
    EXPECT_EQ(data, reinterpret_cast<void*>(0x1));
    // The reader stays usable for lumps that are whole.
    void* other = nullptr;
    EXPECT_TRUE(res.LoadData(2, &other));
    delete[] static_cast<unsigned char*>(other);
}

TEST_F(ResFileTest, FailedReadFailsEveryLaterAccess) {
    ASSERT_TRUE(res.Open(Save(ThreeLumps()).c_str()));
    ASSERT_TRUE(res.SeekLump(0));
    char sink[4096];
    res.stream.read(sink, sizeof sink); // runs off the end
    EXPECT_FALSE(res.SeekLump(0));
    void* data = nullptr;
    EXPECT_FALSE(res.LoadData(0, &data));
    EXPECT_EQ(data, nullptr);
}

TEST_F(ResFileTest, CloseIsRepeatable) {
    res.Close();
    ASSERT_TRUE(res.Open(Save(ThreeLumps()).c_str()));
    res.Close();
    res.Close();
    EXPECT_EQ(res.directory, nullptr);
    EXPECT_FALSE(res.stream.is_open());
    EXPECT_FALSE(res.SeekLump(0));
}

TEST_F(ResFileTest, IgnoresReservedFields) {
    Bytes bytes = ThreeLumps();
    PutLE32(bytes, 4, 0xDEADBEEF);
    PutLE32(bytes, 8, 0x12345678);
    ASSERT_TRUE(res.Open(Save(bytes).c_str()));
    EXPECT_EQ(res.header.lumpCount, 3u);
}

} // namespace
