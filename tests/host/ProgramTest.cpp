// The tinselgrove program headless: snapshots and frame series through EGL, repeatability by
// seed, one-run overrides that leave the store alone, and every option the hack description
// can produce.
#include "Process.h"
#include "TempDir.h"
#include "host/CommandLine.h"
#include "host/FpsOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tgtest;

namespace {

// True only when both files the scene needs are present in the baked data folder; tests that
// expect a drawn scene skip when it is false, because the program then writes only the cleared
// screen.
bool HaveBakedData() {
    struct stat st {};
    return stat(TG_BAKED_DATA_DIR "/quillon.trinketry", &st) == 0 &&
           stat(TG_BAKED_DATA_DIR "/c.qpk", &st) == 0;
}

// Each test gets its own temporary folder, which holds the preference store, the output files and
// the child's captured output.
class ProgramTest : public ::testing::Test {
  protected:
    TempDir dir;
    // The store lives in the test's own folder, never the user's.
    std::vector<std::string> Env() const { return {"XDG_CONFIG_HOME=" + dir.File("config")}; }
    // `args` is taken by value so that putting the program path in front does not change the
    // caller's vector; the result is the exit status, or -1 when the run passes RunProgram's
    // 60-second default.
    int Run(std::vector<std::string> args, std::string* err = nullptr) {
        args.insert(args.begin(), TG_PROGRAM);
        return RunProgram(args, Env(), dir.path(), err);
    }
};

TEST_F(ProgramTest, HelpVersionAndABadOption) {
    // Exit status 2 is what these tests treat as a rejected command line; help and version must
    // exit 0 instead.
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_EQ(Run({"--version"}), 0);
    std::string err;
    // A negative count must be refused with status 2, and the message must name the option.
    EXPECT_EQ(Run({"--snow-count", "-3"}, &err), 2);
    EXPECT_NE(err.find("--snow-count"), std::string::npos) << err;
}

TEST_F(ProgramTest, SameSeedGivesTheSamePictureBytes) {
    // A fixed size and scene time, so the only input that changes between shots is the seed and
    // file name.
    const std::vector<std::string> common = {
        "--data", TG_BAKED_DATA_DIR, "--size", "128x96", "--at", "1.5"};
    auto shot = [&](const std::string& name, const std::string& seed) {
        std::vector<std::string> a = {"--snapshot", dir.File(name), "--seed", seed};
        a.insert(a.end(), common.begin(), common.end());
        return Run(a);
    };
    // Both shots are compared even without baked data: the two statuses and the PNG bytes must
    // match whether the scene or only the cleared screen was drawn.
    const int first = shot("a.png", "5");
    EXPECT_EQ(shot("b.png", "5"), first);
    const auto a = ReadBytes(dir.File("a.png"));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, ReadBytes(dir.File("b.png")));
    RgbImage img;
    ASSERT_TRUE(ReadPng(dir.File("a.png"), img));
    EXPECT_EQ(img.width, 128);
    EXPECT_EQ(img.height, 96);
    // The skip comes after the size and repeatability checks, so those still run when the data
    // folder is empty.
    if (!HaveBakedData())
        GTEST_SKIP() << "no baked data in " TG_BAKED_DATA_DIR ": only the cleared screen";
    EXPECT_EQ(first, 0);
    // More than 50 colours tells a drawn scene from a uniform clear, which has exactly one.
    EXPECT_GT(img.DistinctColours(), 50u) << "the picture should show the scene";
}

// A snapshot steps the frames before its own without drawing them; the picture must be the
// one that drawing every frame gives: the last of a series of the same length.  10.5 s takes
// in the intro titles and the first change of view.
TEST_F(ProgramTest, SnapshotStepsUnseenFramesToTheSamePictureAsDrawingEveryFrame) {
    if (!HaveBakedData())
        GTEST_SKIP() << "no baked data in " TG_BAKED_DATA_DIR;
    // Run once per background so both ways of filling the sky go through the same check.
    for (const char* background : {"sky", "fog"}) {
        SCOPED_TRACE(background);
        const std::vector<std::string> common = {"--data",       TG_BAKED_DATA_DIR, "--size",
                                                 "96x72",        "--seed",          "11",
                                                 "--background", background};
        std::vector<std::string> snap = {"--snapshot", dir.File("s.png"), "--at", "10.5"};
        // The series numbers its files from 0, so 368 frames end with frame-00367.png, the frame
        // the test expects to match the snapshot at 10.5 s.
        std::vector<std::string> series = {"--frames", "368", "--out", dir.File(background)};
        snap.insert(snap.end(), common.begin(), common.end());
        series.insert(series.end(), common.begin(), common.end());
        ASSERT_EQ(Run(snap), 0);
        ASSERT_EQ(Run(series), 0);
        RgbImage seen, drawn;
        ASSERT_TRUE(ReadPng(dir.File("s.png"), seen));
        ASSERT_TRUE(ReadPng(dir.File(background) + "/frame-00367.png", drawn));
        EXPECT_GT(seen.DistinctColours(), 50u);
        EXPECT_EQ(seen.width, drawn.width);
        // Pixels are compared rather than file bytes, so the two PNG encoders are free to differ.
        EXPECT_TRUE(seen.rgb == drawn.rgb) << "the snapshot differs from the drawn frame";
    }
}

// The contact sheet's list: asked for, a run names each view as it is chosen, with its scene
// time; the first is the rider view from the start, the next comes 10 to 19 s later.
TEST_F(ProgramTest, AViewReportNamesEachViewWithItsTime) {
    if (!HaveBakedData())
        GTEST_SKIP() << "no baked data in " TG_BAKED_DATA_DIR;
    std::vector<std::string> env = Env();
    // This variable asks the program to print its view report on stdout.
    env.push_back("TINSELGROVE_VIEW_REPORT=1");
    // A Child is used instead of Run because the test needs the child's stdout.
    Child run({TG_PROGRAM, "--snapshot", dir.File("v.png"), "--at", "21", "--seed", "4", "--size",
               "32x24", "--data", TG_BAKED_DATA_DIR},
              env, dir.path());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.Wait(60));
    EXPECT_EQ(run.status(), 0);
    std::istringstream lines(run.Stdout());
    std::vector<std::pair<std::string, double>> views;
    std::string word, name, at;
    double seconds = 0;
    // Each report is read as `view`, a name, one more word that is skipped, and a time; tokens
    // such as `view orbit x 10.02` give ("orbit", 10.02).
    while (lines >> word)
        if (word == "view" && lines >> name >> at >> seconds)
            views.emplace_back(name, seconds);
    ASSERT_GE(views.size(), 2u) << run.Stdout();
    EXPECT_EQ(views[0], std::make_pair(std::string("rider"), 0.0));
    // With seed 4 the second view must start within 0.05 s of 10 s.
    EXPECT_NEAR(views[1].second, 10.0, 0.05);
    const std::set<std::string> names = {"rider", "facing", "orbit", "rooftop", "street"};
    for (const auto& v : views)
        EXPECT_TRUE(names.count(v.first)) << v.first;
}

TEST_F(ProgramTest, MissingDataWritesTheClearedScreenAndSaysWhatAndWhere) {
    std::string err;
    const std::string empty = dir.File("nodata");
    // The folder exists but is empty, so the failure is about missing files and not a missing
    // folder.
    mkdir(empty.c_str(), 0755);
    // Status 1 here means the data could not be loaded; the cleared-screen PNG is still expected
    // to be written.
    EXPECT_EQ(
        Run({"--snapshot", dir.File("c.png"), "--at", "0.2", "--size", "64x48", "--data", empty},
            &err),
        1);
    EXPECT_NE(err.find("\"quillon.trinketry\""), std::string::npos) << err;
    // The folder must appear with a trailing slash, as the first part of the path that was tried.
    EXPECT_NE(err.find(empty + "/"), std::string::npos) << err;
    RgbImage img;
    ASSERT_TRUE(ReadPng(dir.File("c.png"), img));
    EXPECT_EQ(img.DistinctColours(), 1u);
    // 0.1 × 255 = 25.5, so 26 with a tolerance of 1 accepts either way of rounding.
    EXPECT_NEAR(img.rgb[0], 26, 1); // the view's clear colour, 0.1 grey
}

TEST_F(ProgramTest, FramesWritesTheSeriesIntoANewFolder) {
    // Two levels that do not yet exist: the program must create both.
    const std::string out = dir.File("series/deep");
    // Only status 2 counts as a failure here, since without baked data the run may end with 1
    // after writing its frames.
    EXPECT_NE(Run({"--frames", "3", "--out", out, "--size", "48x32", "--data", TG_BAKED_DATA_DIR}),
              2);
    for (int i = 0; i < 3; ++i) {
        RgbImage img;
        char name[32];
        // `%05d` pads to five digits: frame 0 becomes "/frame-00000.png".
        std::snprintf(name, sizeof name, "/frame-%05d.png", i);
        EXPECT_TRUE(ReadPng(out + name, img)) << name;
        EXPECT_EQ(img.width, 48);
    }
    // Exactly three files: a fourth must not appear.
    EXPECT_TRUE(ReadBytes(out + "/frame-00003.png").empty());
}

TEST(FrameRate, TwoLabelledLinesAsTheHacksShowThem) {
    // One decimal place, rounded: 12.34 becomes "12.3".
    EXPECT_EQ(FrameRateText(35.0, 12.34), "FPS: 35.0\nLoad: 12.3%");
    EXPECT_EQ(FrameRateText(0.0, 0.0), "FPS: 0.0\nLoad: 0.0%");
}

TEST_F(ProgramTest, FpsDrawsOnlyInTheBottomLeftCorner) {
    auto shot = [&](const std::string& name, bool fps) {
        std::vector<std::string> a = {"--snapshot", dir.File(name),   "--seed", "4",
                                      "--size",     "320x240",        "--at",   "1",
                                      "--data",     TG_BAKED_DATA_DIR};
        if (fps)
            a.push_back("-fps");
        // Both shots use the same seed and time, so the overlay is the only difference; status 1
        // is expected without baked data, and the PNG must exist either way.
        EXPECT_EQ(Run(a), HaveBakedData() ? 0 : 1);
        RgbImage img;
        EXPECT_TRUE(ReadPng(dir.File(name), img));
        return img;
    };
    const RgbImage plain = shot("plain.png", false), withFps = shot("fps.png", true);
    ASSERT_EQ(plain.rgb.size(), withFps.rgb.size());
    // `top` starts past the last row and `right` at 0, so min and max shrink and grow them into
    // the box of changed pixels.
    int changed = 0, outside = 0, top = 240, right = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // Row-major, 3 bytes per pixel: pixel (10, 2) starts at (2 × 320 + 10) × 3 = 1950.
            const size_t i = (static_cast<size_t>(y) * 320 + x) * 3;
            if (plain.rgb[i] == withFps.rgb[i] && plain.rgb[i + 1] == withFps.rgb[i + 1] &&
                plain.rgb[i + 2] == withFps.rgb[i + 2])
                continue;
            ++changed;
            top = std::min(top, y);
            right = std::max(right, x);
            // The allowed corner is x ≤ 100 and y ≥ 208, the bottom 32 rows.
            if (x > 100 || y < 240 - 32)
                ++outside;
        }
    EXPECT_GT(changed, 100) << "two lines of text";
    EXPECT_EQ(outside, 0) << "text reaches x " << right << ", y " << top;
    // Two lines: the text spans more than one 7-pixel row of glyphs.
    EXPECT_LT(top, 240 - 14);
}

TEST_F(ProgramTest, HeadlessRunsNeverWriteTheKeyFile) {
    // A fresh account: no file before, none after.
    const std::string store = dir.File("config/tinselgrove/wqGlimmerbaySS.ini");
    std::string err;
    // The run's status is not checked; only what happens to the config folder matters.
    Run({"--frames", "1", "--out", dir.File("o1"), "--size", "32x24"}, &err);
    struct stat st {};
    // The config folder itself must still be missing: a headless run does not create the store.
    EXPECT_NE(stat(dir.File("config").c_str(), &st), 0) << err;
    // A damaged file is reported but stays where it is, as it is.
    mkdir(dir.File("config").c_str(), 0700);
    mkdir(dir.File("config/tinselgrove").c_str(), 0700);
    {
        std::ofstream out(store, std::ios::binary);
        out << "[wqGlimmerbaySS\n\x01\x02";
    }
    const auto damaged = ReadBytes(store);
    Run({"--frames", "1", "--out", dir.File("o1"), "--size", "32x24"}, &err);
    // The damaged file must be reported by its line number.
    EXPECT_NE(err.find("line 1"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(store), damaged);
    // Unlike a normal load, which moves a damaged store aside, a headless run leaves no ".corrupt"
    // copy.
    EXPECT_NE(stat((store + ".corrupt").c_str(), &st), 0);
}

TEST_F(ProgramTest, AFailedHeadlessRunDoesNotSayWrote) {
    const std::string empty = dir.File("nodata");
    mkdir(empty.c_str(), 0755);
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{"--snapshot", dir.File("c.png")},
          std::vector<std::string>{"--frames", "2", "--out", dir.File("f")}}) {
        std::vector<std::string> args = {TG_PROGRAM, "--size", "32x24", "--data", empty};
        args.insert(args.end(), mode.begin(), mode.end());
        // Child is used so that stdout and stderr can be checked separately.
        Child c(args, Env(), dir.path());
        ASSERT_TRUE(c.Wait(60));
        EXPECT_EQ(c.status(), 1) << mode[0] << ": " << c.Stderr();
        // A failed run must not print its success line on stdout.
        EXPECT_EQ(c.Stdout().find("wrote"), std::string::npos) << mode[0] << ": " << c.Stdout();
    }
    // A folder that does not exist is named before anything else is tried.
    std::string err;
    EXPECT_EQ(Run({"--snapshot", dir.File("d.png"), "--data", "/nonexistent/tg"}, &err), 1);
    // Position 0 means this sentence opens stderr, before any other output.
    EXPECT_EQ(err.find("tinselgrove: the data folder /nonexistent/tg/"), 0u) << err;
    struct stat st {};
    // Unlike the empty-folder case, no picture is written at all when the folder itself is
    // missing.
    EXPECT_NE(stat(dir.File("d.png").c_str(), &st), 0);
}

TEST_F(ProgramTest, OverridesLeaveTheStoredPreferencesUntouched) {
    const std::string store = dir.File("config/tinselgrove/wqGlimmerbaySS.ini");
    mkdir(dir.File("config").c_str(), 0700);
    mkdir(dir.File("config/tinselgrove").c_str(), 0700);
    {
        std::ofstream out(store, std::ios::binary);
        // A valid, current store, so a load has no reason to reset or rewrite it.
        out << "[wqGlimmerbaySS]\nversion=1.0\nNumSnow=10\nWantSnow=true\n";
    }
    const auto before = ReadBytes(store);
    ASSERT_FALSE(before.empty());
    // The modification time is kept to catch a rewrite that leaves the same bytes.
    struct stat s1 {};
    stat(store.c_str(), &s1);
    // Every stored preference is overridden at once; the status is ignored because only the store
    // file is checked.
    Run({"--frames", "1", "--out", dir.File("o2"), "--size", "32x24", "--background", "fog",
         "--no-snow", "--snow-count", "10", "--no-trail", "--trail-length", "5", "--no-sound",
         "--music", "--tune", "3", "--main-display-only"});
    struct stat s2 {};
    stat(store.c_str(), &s2);
    EXPECT_EQ(ReadBytes(store), before);
    // Seconds and nanoseconds must both match, which fails even for a rewrite within the same
    // second.
    EXPECT_EQ(s1.st_mtim.tv_sec, s2.st_mtim.tv_sec);
    EXPECT_EQ(s1.st_mtim.tv_nsec, s2.st_mtim.tv_nsec);
}

TEST_F(ProgramTest, InstalledLayoutRendersTheSceneAtTwoSeeds) {
    const std::string prefix = dir.File("prefix");
    // A shell command line with each path quoted; the install output goes to install.log instead
    // of the test log.
    const std::string install = std::string("\"") + TG_CMAKE_COMMAND + "\" --install \"" +
                                TG_BINARY_DIR + "\" --prefix \"" + prefix + "\" > \"" +
                                dir.File("install.log") + "\" 2>&1";
    // std::system returns 0 only when the shell ran the command and it exited 0.
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    // On PATH, and as the XScreenSaver hack: a relative link, so the tree can be moved.
    const std::string onPath = prefix + "/bin/tinselgrove";
    const std::string hack = prefix + "/libexec/xscreensaver/tinselgrove";
    struct stat st {};
    ASSERT_EQ(stat(onPath.c_str(), &st), 0);
    // lstat examines the link itself rather than the file it points to.
    ASSERT_EQ(lstat(hack.c_str(), &st), 0);
    ASSERT_TRUE(S_ISLNK(st.st_mode));
    char target[4096] = {};
    // One byte is held back and the buffer starts zeroed, because readlink does not add a
    // terminating zero.
    ASSERT_GT(readlink(hack.c_str(), target, sizeof target - 1), 0);
    // From libexec/xscreensaver, two levels up is the prefix, so this target works wherever the
    // tree is moved.
    EXPECT_EQ(std::string(target), "../../bin/tinselgrove");
    ASSERT_EQ(stat((prefix + "/share/xscreensaver/config/tinselgrove.xml").c_str(), &st), 0);
    ASSERT_EQ(stat((prefix + "/share/man/man6/tinselgrove.6x").c_str(), &st), 0);
    ASSERT_EQ(stat((prefix + "/share/doc/tinselgrove/README.md").c_str(), &st), 0);
    if (!HaveBakedData())
        GTEST_SKIP() << "no baked data to install";
    // The `.baked` marker must not be installed into the share folder.
    EXPECT_NE(stat((prefix + "/share/tinselgrove/.baked").c_str(), &st), 0);
    std::vector<RgbImage> shots(2);
    for (int seed = 1; seed <= 2; ++seed) {
        const std::string png = dir.File("seed" + std::to_string(seed) + ".png");
        std::string err;
        // No --data and no TINSELGROVE_DATA: the program finds the share folder by itself,
        // started from PATH or as the hack.
        const std::string program = seed == 1 ? onPath : hack;
        // The empty TINSELGROVE_DATA= replaces any value inherited from the test's own
        // environment.
        EXPECT_EQ(RunProgram({program, "--snapshot", png, "--seed", std::to_string(seed), "--size",
                              "160x120", "--at", "3"},
                             {"XDG_CONFIG_HOME=" + dir.File("config"), "TINSELGROVE_DATA="},
                             dir.path(), &err),
                  0)
            << err;
        ASSERT_TRUE(ReadPng(png, shots[seed - 1]));
        EXPECT_GT(shots[seed - 1].DistinctColours(), 50u) << "seed " << seed;
    }
    // The test fails if the seed has no effect on the picture.
    EXPECT_NE(shots[0].rgb, shots[1].rgb) << "different seeds, different flights";
}

// Every argument the hack description can put on the command line, as XScreenSaver would.
std::vector<std::vector<std::string>> XmlArguments() {
    // The whole description is read into one string; if the file is missing the string is empty,
    // no arguments are found, and the count check below fails.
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
    // Collects each arg-set, arg-unset or command arg value and splits it on whitespace, so a
    // value "--background fog" gives {"--background", "fog"}.
    const std::regex setOrUnset(R"re((arg-set|arg-unset|command arg)="([^"]+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), setOrUnset);
         it != std::sregex_iterator(); ++it)
        all.push_back(words((*it)[2]));
    // A slider's arg must end in '%' just before its closing quote, with low and high following in
    // that order, separated by one space. Each bound is appended in place of the '%':
    // arg="--snow-count %" low="0" high="100000" gives "--snow-count 0" and "--snow-count 100000".
    const std::regex number(R"re(arg="([^"%]*)%"[^>]*low="(-?\d+)" high="(-?\d+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), number);
         it != std::sregex_iterator(); ++it)
        for (int k = 2; k <= 3; ++k)
            all.push_back(words((*it)[1].str() + (*it)[k].str()));
    return all;
}

TEST(HackArguments, EveryArgumentTheDescriptionProducesParses) {
    const auto all = XmlArguments();
    ASSERT_GT(all.size(), 30u); // every option, and the tunes the build has
    for (const auto& args : all) {
        // "--root" is put first, as the screensaver adds it, so each group is parsed in the
        // setting it runs in.
        std::vector<const char*> argv = {"tinselgrove", "--root"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        // Parsed in-process, which checks every group, tunes included, without starting the
        // program.
        const ParseResult r = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_TRUE(r.ok) << args[0] << ": " << r.error;
    }
}

TEST_F(ProgramTest, TheProgramRunsWithEveryArgumentTheDescriptionProduces) {
    // One headless run per argument group; --root itself is run under Xvfb (x11 tests).
    int runs = 0;
    for (const auto& args : XmlArguments()) {
        // Tune groups are skipped here and one tune is run after the loop.
        if (args[0] == "--root" || args[0] == "--tune")
            continue; // the tunes differ only in the number, checked by the parse test
        std::vector<std::string> a = {"--frames", "1", "--out", dir.File("x"), "--size", "32x24"};
        a.insert(a.end(), args.begin(), args.end());
        std::string err;
        // Only status 2, a rejected command line, counts as a failure; missing data may still end
        // a run with 1.
        EXPECT_NE(Run(a, &err), 2) << args[0] << ": " << err;
        ++runs;
    }
    std::string err;
    EXPECT_NE(
        Run({"--frames", "1", "--out", dir.File("x"), "--size", "32x24", "--tune", "57"}, &err), 2)
        << err;
    // More than 8 runs means the description really produced several option groups.
    EXPECT_GT(runs, 8);
}

} // namespace
