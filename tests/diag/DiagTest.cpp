#include "diag/Diag.h"

#include "CaptureMessages.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Points TMPDIR at a fresh folder for the test's lifetime, restoring the old value after.
class DumpFolder {
  public:
    DumpFolder() {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~DumpFolder() {
        if (old_)
            setenv("TMPDIR", old_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    std::string Read(const char* name) const {
        const auto bytes = dir_.Read(name);
        return std::string(bytes.begin(), bytes.end());
    }
    bool Empty() const { return std::filesystem::is_empty(dir_.path()); }
    const std::string& path() const { return dir_.path(); }

  private:
    tgtest::TempDir dir_;
    std::optional<std::string> old_;
};

TEST(DiagTest, SaveMatrixOfIdentity) {
    DumpFolder folder;
    SaveMatrix(MATRIX());
    EXPECT_EQ(folder.Read("test.txt"), "\n"
                                       "1.00000 0.00000 0.00000 0.00000 \n"
                                       "0.00000 1.00000 0.00000 0.00000 \n"
                                       "0.00000 0.00000 1.00000 0.00000 \n"
                                       "0.00000 0.00000 0.00000 1.00000 \n");
}

TEST(DiagTest, SaveMatrixWritesOneColumnPerLineAndAppends) {
    DumpFolder folder;
    MATRIX m;
    m.SetTranslation(VECTOR3D(1.5f, -2, 30));
    SaveMatrix(m);
    SaveMatrix(m);
    const std::string block = "\n"
                              "1.00000 0.00000 0.00000 0.00000 \n"
                              "0.00000 1.00000 0.00000 0.00000 \n"
                              "0.00000 0.00000 1.00000 0.00000 \n"
                              "1.50000 -2.00000 30.00000 1.00000 \n";
    EXPECT_EQ(folder.Read("test.txt"), block + block);
}

TEST(DiagTest, DebugDumpsAppendLines) {
    DumpFolder folder;
    DEBUG(2.5);
    DEBUGstr("hello");
    DEBUGp3d(VECTOR3D(1, -2, 0.25f));
    EXPECT_EQ(folder.Read("debug.txt"), "2.500000\nhello\n1.000000,-2.000000,0.250000\n");
    EXPECT_EQ(DebugDumpPath("debug.txt"), folder.path() + "/debug.txt");
}

TEST(DiagTest, DumpToUnwritableFolderWritesNothing) {
    DumpFolder folder;
    const std::string missing = folder.path() + "/no/such/folder";
    setenv("TMPDIR", missing.c_str(), 1);
    DEBUG(1.0);
    SaveMatrix(MATRIX());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(DiagTest, ReportHooksLeaveNoTrace) {
    DumpFolder folder;
    tgtest::CaptureMessages capture;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ERRORCLOSE("Model file is corrupt");
    ERRORBOX("anything at all");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_TRUE(folder.Empty());
}

TEST(DiagTest, MessageBoxGoesToTheInstalledSink) {
    tgtest::CaptureMessages capture;
    MessageBox(nullptr, "Invalid texture information", "Invalid Image", 0);
    MessageBox(reinterpret_cast<void*>(1), "Could not open file", "ERROR", 42);
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_EQ(capture.messages()[0].text, "Invalid texture information");
    EXPECT_EQ(capture.messages()[0].caption, "Invalid Image");
    EXPECT_EQ(capture.messages()[1].text, "Could not open file");
    EXPECT_EQ(capture.messages()[1].caption, "ERROR");
}

TEST(DiagTest, SinksNestAndTheEmptySinkRestoresStandardError) {
    std::string seen;
    MessageSink old = SetMessageSink(
        [&](const char* text, const char* caption) { seen = std::string(caption) + "|" + text; });
    {
        tgtest::CaptureMessages inner;
        MessageBox(nullptr, "inner", "A", 0);
        EXPECT_EQ(inner.messages().size(), 1u);
    }
    MessageBox(nullptr, "outer", "B", 0);
    EXPECT_EQ(seen, "B|outer");

    SetMessageSink(MessageSink());
    testing::internal::CaptureStderr();
    MessageBox(nullptr, "Cannot read file", "ERROR", 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR"), std::string::npos);
    EXPECT_NE(err.find("Cannot read file"), std::string::npos);
    SetMessageSink(std::move(old));
}

} // namespace
