// Where the program looks for its resource folder, in order.
#include "host/DataDir.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using tgtest::TempDir;

namespace {

// SetUp builds a build tree, with data beside src/host, and an installed prefix with bin,
// libexec/xscreensaver and share/tinselgrove. Parents come before children because mkdir makes one
// level at a time.
class DataDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* d : {"build", "build/data", "build/src", "build/src/host", "prefix",
                              "prefix/bin", "prefix/libexec", "prefix/libexec/xscreensaver",
                              "prefix/share", "prefix/share/tinselgrove"})
            mkdir(dir.File(d).c_str(), 0755);
    }
    // Every test passes the same build data and source folders and two share paths relative to the
    // executable. The second path has one more "../" for the libexec/xscreensaver layout.
    DataDirChoice Find(const std::string& flag, const char* env, const std::string& exe) {
        return FindDataDir(flag, env, exe, dir.File("build/data"), dir.File("build/src/host"),
                           {"../share/tinselgrove", "../../share/tinselgrove"});
    }
    // Chosen folders end in "/", so the canonical share path gets one too. An empty string means
    // realpath failed, and the test that uses it asserts against that.
    std::string Share() {
        char real[4096];
        return realpath(dir.File("prefix/share/tinselgrove").c_str(), real)
                   ? std::string(real) + "/"
                   : "";
    }
    TempDir dir;
};

// The flag beats the environment, and a missing trailing slash is added. Neither folder needs to
// exist.
TEST_F(DataDirTest, CommandLineThenEnvironmentAreTakenAsGiven) {
    EXPECT_EQ(Find("/opt/tg", "/env/tg", dir.File("build/src/host/tinselgrove")).dir, "/opt/tg/");
    EXPECT_EQ(Find("", "/env/tg/", dir.File("build/src/host/tinselgrove")).dir, "/env/tg/");
}

TEST_F(DataDirTest, BuildTreeDataWhenRunFromTheBuildTree) {
    const DataDirChoice c = Find("", "", dir.File("build/src/host/tinselgrove"));
    EXPECT_EQ(c.dir, dir.File("build/data") + "/");
}

// From prefix/bin the first relative path reaches share/tinselgrove, and from libexec/xscreensaver
// the second does. Both must give the same canonical folder.
TEST_F(DataDirTest, InstalledShareFolderFromTheProgramOnPathOrACopyInTheHackFolder) {
    ASSERT_FALSE(Share().empty());
    EXPECT_EQ(Find("", nullptr, dir.File("prefix/bin/tinselgrove")).dir, Share());
    EXPECT_EQ(Find("", nullptr, dir.File("prefix/libexec/xscreensaver/tinselgrove")).dir, Share());
}

TEST_F(DataDirTest, TheHackSymlinkIsFollowedToTheProgramOnPath) {
    // The installed hack is a relative symlink; the kernel's /proc/self/exe names its target.
    const std::string program = dir.File("prefix/bin/tinselgrove");
    const std::string link = dir.File("prefix/libexec/xscreensaver/tinselgrove");
    // The target must exist for the symlink to resolve.
    FILE* f = std::fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(symlink("../../bin/tinselgrove", link.c_str()), 0);
    // From bin/, "../../share" would leave the prefix: only the bin layout may match.
    rmdir(dir.File("prefix/share/tinselgrove").c_str());
    const DataDirChoice none = Find("", nullptr, link);
    ASSERT_EQ(none.tried.size(), 2u);
    EXPECT_EQ(none.dir, none.tried[0]) << "the program's own layout is the one reported";
    EXPECT_EQ(none.tried[0], dir.File("prefix/bin") + "/../share/tinselgrove/");
}

// With build/data removed, it is still listed first among three candidates. The chosen folder is
// the second entry.
TEST_F(DataDirTest, BuildTreeWithoutDataFallsBackToTheShareFolderAndListsBoth) {
    rmdir(dir.File("build/data").c_str());
    const DataDirChoice c = Find("", nullptr, dir.File("build/src/host/tinselgrove"));
    ASSERT_EQ(c.tried.size(), 3u);
    EXPECT_EQ(c.tried[0], dir.File("build/data") + "/");
    EXPECT_EQ(c.dir, c.tried[1]);
}

// Three candidates: tinselgrove-config beside the executable, then under each relative folder in
// the given order. The paths keep ".." rather than being resolved.
TEST_F(DataDirTest, TheDialogProgramIsLookedForBesideTheProgramThenInItsLibexecFolder) {
    const std::vector<std::string> relative = {"../libexec/tinselgrove", "../tinselgrove"};
    const std::vector<std::string> build =
        ConfigProgramCandidates(dir.File("build/src/host/tinselgrove"), relative);
    ASSERT_EQ(build.size(), 3u);
    EXPECT_EQ(build[0], dir.File("build/src/host/tinselgrove-config"));
    const std::vector<std::string> installed =
        ConfigProgramCandidates(dir.File("prefix/bin/tinselgrove"), relative);
    ASSERT_EQ(installed.size(), 3u);
    EXPECT_EQ(installed[1], dir.File("prefix/bin") + "/../libexec/tinselgrove/tinselgrove-config");
    EXPECT_EQ(installed[2], dir.File("prefix/bin") + "/../tinselgrove/tinselgrove-config");
}

} // namespace
