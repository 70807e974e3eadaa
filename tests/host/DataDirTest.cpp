// Where the program looks for its resource folder, in order.
#include "host/DataDir.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using tgtest::TempDir;

namespace {

class DataDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* d :
             {"build", "build/data", "build/src", "build/src/host", "prefix", "prefix/libexec",
              "prefix/libexec/xscreensaver", "prefix/share", "prefix/share/tinselgrove"})
            mkdir(dir.File(d).c_str(), 0755);
    }
    DataDirChoice Find(const std::string& flag, const char* env, const std::string& exe) {
        return FindDataDir(flag, env, exe, dir.File("build/data"), dir.File("build/src/host"),
                           "../../share/tinselgrove");
    }
    TempDir dir;
};

TEST_F(DataDirTest, CommandLineThenEnvironmentAreTakenAsGiven) {
    EXPECT_EQ(Find("/opt/tg", "/env/tg", dir.File("build/src/host/tinselgrove")).dir, "/opt/tg/");
    EXPECT_EQ(Find("", "/env/tg/", dir.File("build/src/host/tinselgrove")).dir, "/env/tg/");
}

TEST_F(DataDirTest, BuildTreeDataWhenRunFromTheBuildTree) {
    const DataDirChoice c = Find("", "", dir.File("build/src/host/tinselgrove"));
    EXPECT_EQ(c.dir, dir.File("build/data") + "/");
}

TEST_F(DataDirTest, InstalledShareFolderBesideTheInstalledProgram) {
    const DataDirChoice c = Find("", nullptr, dir.File("prefix/libexec/xscreensaver/tinselgrove"));
    char real[4096];
    ASSERT_NE(realpath(dir.File("prefix/share/tinselgrove").c_str(), real), nullptr);
    EXPECT_EQ(c.dir, std::string(real) + "/");
}

TEST_F(DataDirTest, BuildTreeWithoutDataFallsBackToTheShareFolderAndListsBoth) {
    rmdir(dir.File("build/data").c_str());
    const DataDirChoice c = Find("", nullptr, dir.File("build/src/host/tinselgrove"));
    ASSERT_EQ(c.tried.size(), 2u);
    EXPECT_EQ(c.tried[0], dir.File("build/data") + "/");
    EXPECT_EQ(c.dir, c.tried[1]);
}

} // namespace
