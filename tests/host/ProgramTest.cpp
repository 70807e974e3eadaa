// The tinselgrove program headless: snapshots and frame series through EGL, repeatability by
// seed, one-run overrides that leave the store alone, and every option the hack description
// can produce.
#include "Process.h"
#include "TempDir.h"
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tgtest;

namespace {

bool HaveBakedData() {
    struct stat st {};
    return stat(TG_BAKED_DATA_DIR "/quillon.trinketry", &st) == 0 &&
           stat(TG_BAKED_DATA_DIR "/c.qpk", &st) == 0;
}

class ProgramTest : public ::testing::Test {
  protected:
    TempDir dir;
    // The store lives in the test's own folder, never the user's.
    std::vector<std::string> Env() const { return {"XDG_CONFIG_HOME=" + dir.File("config")}; }
    int Run(std::vector<std::string> args, std::string* err = nullptr) {
        args.insert(args.begin(), TG_PROGRAM);
        return RunProgram(args, Env(), dir.path(), err);
    }
};

TEST_F(ProgramTest, HelpVersionAndABadOption) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_EQ(Run({"--version"}), 0);
    std::string err;
    EXPECT_EQ(Run({"--snow-count", "-3"}, &err), 2);
    EXPECT_NE(err.find("--snow-count"), std::string::npos) << err;
}

TEST_F(ProgramTest, SameSeedGivesTheSamePictureBytes) {
    const std::vector<std::string> common = {
        "--data", TG_BAKED_DATA_DIR, "--size", "128x96", "--at", "1.5"};
    auto shot = [&](const std::string& name, const std::string& seed) {
        std::vector<std::string> a = {"--snapshot", dir.File(name), "--seed", seed};
        a.insert(a.end(), common.begin(), common.end());
        return Run(a);
    };
    const int first = shot("a.png", "5");
    EXPECT_EQ(shot("b.png", "5"), first);
    const auto a = ReadBytes(dir.File("a.png"));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, ReadBytes(dir.File("b.png")));
    RgbImage img;
    ASSERT_TRUE(ReadPng(dir.File("a.png"), img));
    EXPECT_EQ(img.width, 128);
    EXPECT_EQ(img.height, 96);
    if (!HaveBakedData())
        GTEST_SKIP() << "no baked data in " TG_BAKED_DATA_DIR ": only the cleared screen";
    EXPECT_EQ(first, 0);
    EXPECT_GT(img.DistinctColours(), 50u) << "the picture should show the scene";
}

TEST_F(ProgramTest, MissingDataWritesTheClearedScreenAndSaysWhatAndWhere) {
    std::string err;
    const std::string empty = dir.File("nodata");
    mkdir(empty.c_str(), 0755);
    EXPECT_EQ(
        Run({"--snapshot", dir.File("c.png"), "--at", "0.2", "--size", "64x48", "--data", empty},
            &err),
        1);
    EXPECT_NE(err.find("\"quillon.trinketry\""), std::string::npos) << err;
    EXPECT_NE(err.find(empty + "/"), std::string::npos) << err;
    RgbImage img;
    ASSERT_TRUE(ReadPng(dir.File("c.png"), img));
    EXPECT_EQ(img.DistinctColours(), 1u);
    EXPECT_NEAR(img.rgb[0], 26, 1); // the view's clear colour, 0.1 grey
}

TEST_F(ProgramTest, FramesWritesTheSeriesIntoANewFolder) {
    const std::string out = dir.File("series/deep");
    EXPECT_NE(Run({"--frames", "3", "--out", out, "--size", "48x32", "--data", TG_BAKED_DATA_DIR}),
              2);
    for (int i = 0; i < 3; ++i) {
        RgbImage img;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", i);
        EXPECT_TRUE(ReadPng(out + name, img)) << name;
        EXPECT_EQ(img.width, 48);
    }
    EXPECT_TRUE(ReadBytes(out + "/frame-00003.png").empty());
}

TEST_F(ProgramTest, OverridesLeaveTheStoredPreferencesUntouched) {
    const std::string store = dir.File("config/tinselgrove/wqGlimmerbaySS.ini");
    Run({"--frames", "1", "--out", dir.File("o1"), "--size", "32x24"}); // first run: defaults
    const auto before = ReadBytes(store);
    ASSERT_FALSE(before.empty()) << "the first run writes the defaults";
    struct stat s1 {};
    stat(store.c_str(), &s1);
    Run({"--frames", "1", "--out", dir.File("o2"), "--size", "32x24", "--background", "fog",
         "--no-snow", "--snow-count", "10", "--no-trail", "--trail-length", "5", "--no-sound",
         "--music", "--tune", "3", "--main-display-only"});
    struct stat s2 {};
    stat(store.c_str(), &s2);
    EXPECT_EQ(ReadBytes(store), before);
    EXPECT_EQ(s1.st_mtim.tv_sec, s2.st_mtim.tv_sec);
    EXPECT_EQ(s1.st_mtim.tv_nsec, s2.st_mtim.tv_nsec);
}

TEST_F(ProgramTest, InstalledLayoutRendersTheSceneAtTwoSeeds) {
    const std::string prefix = dir.File("prefix");
    const std::string install = std::string("\"") + TG_CMAKE_COMMAND + "\" --install \"" +
                                TG_BINARY_DIR + "\" --prefix \"" + prefix + "\" > \"" +
                                dir.File("install.log") + "\" 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    // On PATH, and as the XScreenSaver hack: a relative link, so the tree can be moved.
    const std::string onPath = prefix + "/bin/tinselgrove";
    const std::string hack = prefix + "/libexec/xscreensaver/tinselgrove";
    struct stat st {};
    ASSERT_EQ(stat(onPath.c_str(), &st), 0);
    ASSERT_EQ(lstat(hack.c_str(), &st), 0);
    ASSERT_TRUE(S_ISLNK(st.st_mode));
    char target[4096] = {};
    ASSERT_GT(readlink(hack.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), "../../bin/tinselgrove");
    ASSERT_EQ(stat((prefix + "/share/xscreensaver/config/tinselgrove.xml").c_str(), &st), 0);
    ASSERT_EQ(stat((prefix + "/share/man/man6/tinselgrove.6x").c_str(), &st), 0);
    if (!HaveBakedData())
        GTEST_SKIP() << "no baked data to install";
    EXPECT_NE(stat((prefix + "/share/tinselgrove/.baked").c_str(), &st), 0);
    std::vector<RgbImage> shots(2);
    for (int seed = 1; seed <= 2; ++seed) {
        const std::string png = dir.File("seed" + std::to_string(seed) + ".png");
        std::string err;
        // No --data and no TINSELGROVE_DATA: the program finds the share folder by itself,
        // started from PATH or as the hack.
        const std::string program = seed == 1 ? onPath : hack;
        EXPECT_EQ(RunProgram({program, "--snapshot", png, "--seed", std::to_string(seed), "--size",
                              "160x120", "--at", "3"},
                             {"XDG_CONFIG_HOME=" + dir.File("config"), "TINSELGROVE_DATA="},
                             dir.path(), &err),
                  0)
            << err;
        ASSERT_TRUE(ReadPng(png, shots[seed - 1]));
        EXPECT_GT(shots[seed - 1].DistinctColours(), 50u) << "seed " << seed;
    }
    EXPECT_NE(shots[0].rgb, shots[1].rgb) << "different seeds, different flights";
}

// Every argument the hack description can put on the command line, as XScreenSaver would.
std::vector<std::vector<std::string>> XmlArguments() {
    std::ifstream in(TG_HOST_XML_PATH);
    std::stringstream s;
    s << in.rdbuf();
    const std::string xml = s.str();
    std::vector<std::vector<std::string>> all;
    auto words = [](const std::string& text) {
        std::vector<std::string> w;
        std::istringstream is(text);
        for (std::string t; is >> t;)
            w.push_back(t);
        return w;
    };
    const std::regex setOrUnset(R"re((arg-set|arg-unset|command arg)="([^"]+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), setOrUnset);
         it != std::sregex_iterator(); ++it)
        all.push_back(words((*it)[2]));
    const std::regex number(R"re(arg="([^"%]*)%"[^>]*low="(-?\d+)" high="(-?\d+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), number);
         it != std::sregex_iterator(); ++it)
        for (int k = 2; k <= 3; ++k)
            all.push_back(words((*it)[1].str() + (*it)[k].str()));
    return all;
}

TEST(HackArguments, EveryArgumentTheDescriptionProducesParses) {
    const auto all = XmlArguments();
    ASSERT_GT(all.size(), 60u);
    for (const auto& args : all) {
        std::vector<const char*> argv = {"tinselgrove", "--root"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        const ParseResult r = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_TRUE(r.ok) << args[0] << ": " << r.error;
    }
}

TEST_F(ProgramTest, TheProgramRunsWithEveryArgumentTheDescriptionProduces) {
    // One headless run per argument group; --root itself is run under Xvfb (x11 tests).
    int runs = 0;
    for (const auto& args : XmlArguments()) {
        if (args[0] == "--root" || args[0] == "--tune")
            continue; // the tunes differ only in the number, checked by the parse test
        std::vector<std::string> a = {"--frames", "1", "--out", dir.File("x"), "--size", "32x24"};
        a.insert(a.end(), args.begin(), args.end());
        std::string err;
        EXPECT_NE(Run(a, &err), 2) << args[0] << ": " << err;
        ++runs;
    }
    std::string err;
    EXPECT_NE(
        Run({"--frames", "1", "--out", dir.File("x"), "--size", "32x24", "--tune", "57"}, &err), 2)
        << err;
    EXPECT_GT(runs, 8);
}

} // namespace
