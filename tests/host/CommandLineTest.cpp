// The command line, the option table and their agreement with the store's key table.
#include "host/CommandLine.h"
#include "host/HostLoop.h"
#include "host/SettingsStore.h"
#include "host/TinselgroveView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Puts a program name in front so the vector is laid out like argv, whose first entry the parser
// skips. The pointers point at string literals, and the vector lives only for the call.
ParseResult Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "tinselgrove");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// Nothing after the program name must give full-screen mode with an empty override list, so a bare
// run leaves every setting at its default.
TEST(CommandLine, NoArgumentsIsFullScreen) {
    const ParseResult r = Parse({});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.options.mode, RunMode::FullScreen);
    EXPECT_TRUE(r.options.overrides.empty());
}

// One row of the mode table: the words after the program name and the mode they must select.
struct ModeCase {
    std::vector<const char*> args;
    RunMode mode;
};

class CommandLineModes : public ::testing::TestWithParam<ModeCase> {};

// ok is asserted first, so a refused line prints its error text instead of a mode compared from a
// failed parse.
TEST_P(CommandLineModes, ParsesTheMode) {
    const ParseResult r = Parse(GetParam().args);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.mode, GetParam().mode);
}

// The rows cover one-dash and two-dash spellings and a size given as its own word or after "=".
// They also cover ids in hex and decimal, and -window-id beating -root whichever comes first.
// -geometry alone selects a window, but it leaves -root or --window in charge when either is
// given.
INSTANTIATE_TEST_SUITE_P(
    All, CommandLineModes,
    ::testing::Values(ModeCase{{"--window"}, RunMode::Window},
                      ModeCase{{"--window", "640x400"}, RunMode::Window},
                      ModeCase{{"--window=640x400"}, RunMode::Window},
                      ModeCase{{"--preview"}, RunMode::Preview}, ModeCase{{"-root"}, RunMode::Root},
                      ModeCase{{"--root"}, RunMode::Root},
                      ModeCase{{"-window-id", "0x1a00003"}, RunMode::WindowId},
                      ModeCase{{"--window-id", "27262979"}, RunMode::WindowId},
                      ModeCase{{"--snapshot", "a.png", "--at", "2.5"}, RunMode::Snapshot},
                      ModeCase{{"--frames", "3", "--out", "d"}, RunMode::Frames},
                      ModeCase{{"--config"}, RunMode::Config}, ModeCase{{"--help"}, RunMode::Help},
                      ModeCase{{"--version"}, RunMode::Version},
                      ModeCase{{"-root", "-fps", "-delay", "20000"}, RunMode::Root},
                      // xscreensaver-settings' preview pane: the window named wins.
                      ModeCase{{"--root", "--window-id", "0x1a00003"}, RunMode::WindowId},
                      ModeCase{{"-window-id", "0x1a00003", "-root"}, RunMode::WindowId},
                      ModeCase{{"--register"}, RunMode::Register},
                      // The options every hack takes.
                      ModeCase{{"-root", "-install", "-visual", "default", "-no-fps", "-mono",
                                "-pair", "-noinstall", "-sync"},
                               RunMode::Root},
                      ModeCase{{"-geometry", "640x480"}, RunMode::Window},
                      ModeCase{{"-geometry", "+10+20", "--window"}, RunMode::Window},
                      ModeCase{{"-root", "-geometry", "640x480+0+0"}, RunMode::Root}));

// Only the size part of "640x480+5+5" is checked. The later of -fps and -no-fps decides showFps. A
// size given to --window outranks a later -geometry, so the width stays 320 rather than 640.
TEST(CommandLine, StandardHackOptions) {
    ParseResult r = Parse({"-geometry", "640x480+5+5"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.width, 640);
    EXPECT_EQ(r.options.height, 480);
    r = Parse({"-window-id", "0x1a00003", "-root", "-fps", "-no-fps"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.windowId, 0x1a00003ul);
    EXPECT_FALSE(r.options.showFps) << "the last word counts";
    r = Parse({"--window", "320x200", "-geometry", "640x480"});
    EXPECT_EQ(r.options.width, 320) << "an explicit window size wins";
}

// 0x1a00003 is 16777216 + 10485760 + 3 = 27262979, so the hex and decimal rows below name the same
// window. Each must give that same windowId.
TEST(CommandLine, ReadsSizesIdsAndNumbers) {
    ParseResult r = Parse({"--window", "640x400", "--fps", "--seed", "7", "--data", "/d"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.width, 640);
    EXPECT_EQ(r.options.height, 400);
    EXPECT_TRUE(r.options.showFps);
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(r.options.dataDir, "/d");

    r = Parse({"-window-id", "0x1a00003"});
    EXPECT_EQ(r.options.windowId, 0x1a00003ul);
    r = Parse({"--window-id", "27262979"});
    EXPECT_EQ(r.options.windowId, 27262979ul);

    r = Parse({"--snapshot", "x.png", "--at", "2.5", "--size", "320x200"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.snapshotPath, "x.png");
    EXPECT_DOUBLE_EQ(r.options.atSeconds, 2.5);
    EXPECT_EQ(r.options.width, 320);
}

// Overrides come back as pairs of option pointer and value. They are applied in order to default
// preferences. "--trail-length=40" uses the "=" form, "fog" must store BGTYPE 0, and
// --main-display-only lands outside settings, on MainMonitorOnly.
TEST(CommandLine, OverridesOfEverySetting) {
    const ParseResult r = Parse({"--background", "fog", "--no-snow", "--snow-count", "500",
                                 "--trail", "--trail-length=40", "--no-sound", "--music", "--tune",
                                 "13", "--main-display-only", "--max-fps", "15"});
    ASSERT_TRUE(r.ok) << r.error;
    // A fresh object, so each expectation below shows the command line laid over defaults and
    // nothing else.
    ViewPreferences p;
    for (const auto& [o, v] : r.options.overrides)
        ApplyOption(*o, v, p);
    EXPECT_EQ(p.settings.BGTYPE, 0);
    EXPECT_FALSE(p.settings.WANTSNOW);
    EXPECT_EQ(p.settings.NUM_SNOW, 500);
    EXPECT_TRUE(p.settings.WANTTRAIL);
    EXPECT_EQ(p.settings.TRAILLENGTH, 40);
    EXPECT_FALSE(p.settings.WANTSOUND);
    EXPECT_TRUE(p.settings.PLAYMUSIC);
    EXPECT_EQ(p.settings.SelectedTune, 13);
    EXPECT_TRUE(p.MainMonitorOnly);
    EXPECT_EQ(p.settings.MaxFps, 15);
}

// frameDelay is optional. Absent means the loop keeps its fixed tick. When present it is in
// seconds, taken from microseconds, so 20000 gives 0.02 and "0" gives a zero pause rather than no
// value.
TEST(CommandLine, FrameDelayIsThePauseAfterEachFrame) {
    EXPECT_FALSE(Parse({"--window"}).options.frameDelay) << "no -delay: a fixed tick";
    const ParseResult r = Parse({"-root", "-delay", "20000"});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.options.frameDelay);
    EXPECT_DOUBLE_EQ(*r.options.frameDelay, 0.02);
    EXPECT_DOUBLE_EQ(*Parse({"-delay", "0"}).options.frameDelay, 0.0);
}

// When the next tick is due: a fixed schedule, its restart after a stall, and the hacks' pause
// after each frame bounded by the frame rate and the frame clock's smallest step.
TEST(TickSchedule, FixedPeriodOrPauseAfterTheFrame) {
    // Times are in seconds. delay is the optional pause, and due is what NextTick must return. In
    // the pause rows, due is now + delay (10.020 + 0.050 = 10.070), but never earlier than last +
    // period. It is also never earlier than 10.0105 when the period is only 0.001. A negative
    // delay behaves like zero.
    struct Case {
        double now, last, scheduled, period;
        std::optional<double> delay;
        double due;
    } cases[] = {
        {10.010, 10.000, 10.040, 0.040, std::nullopt, 10.040},      // keeps the schedule
        {10.050, 10.000, 10.040, 0.040, std::nullopt, 10.040},      // late: at once, no drift
        {10.200, 10.000, 10.040, 0.040, std::nullopt, 10.200},      // stall: restarts from now
        {10.020, 10.000, 10.000, 1 / 35.0, 0.050, 10.070},          // pause after the work
        {10.005, 10.000, 10.000, 1 / 35.0, 0.0, 10.000 + 1 / 35.0}, // at most --max-fps
        {10.001, 10.000, 10.000, 0.001, 0.0, 10.0105}, // never within the smallest step
        {10.001, 10.000, 10.000, 0.001, -1.0, 10.0105},
    };
    // A tolerance of 1e-9 absorbs the rounding in sums like 10.000 + 1/35. A printed delay of -99
    // marks a row with no delay.
    for (const Case& c : cases)
        EXPECT_NEAR(NextTick(c.now, c.last, c.scheduled, c.period, c.delay), c.due, 1e-9)
            << "now " << c.now << ", delay " << c.delay.value_or(-99);
}

// The period is 1/MaxFps for rates 1 to 60, with 25 giving 0.04. The values 0, -7 and 61 all fall
// back to 1/35, so a stored rate out of range runs at 35 frames a second.
TEST(TickSchedule, PeriodFollowsTheStoredFrameRate) {
    SETTINGS s;
    const std::pair<int, double> cases[] = {{35, 1 / 35.0}, {25, 0.04},    {15, 1 / 15.0},
                                            {60, 1 / 60.0}, {1, 1.0},      {0, 1 / 35.0},
                                            {-7, 1 / 35.0}, {61, 1 / 35.0}};
    for (const auto& [fps, period] : cases) {
        s.MaxFps = fps;
        EXPECT_DOUBLE_EQ(TickPeriod(s), period) << fps;
    }
}

// An argument list that must be refused, and a fragment its error message must contain.
struct BadCase {
    std::vector<const char*> args;
    const char* mentions; // the error names what was wrong
};

class CommandLineErrors : public ::testing::TestWithParam<BadCase> {};

// Only containment is checked, so the wording may change as long as the offending word or range
// stays in the message.
TEST_P(CommandLineErrors, RefusedWithAClearMessage) {
    const ParseResult r = Parse(GetParam().args);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(GetParam().mentions), std::string::npos) << r.error;
}

// The rows cover a missing or unparsable value and a zero window id. They cover --at, --size and
// --frames without their companions, and ranges quoted in the message such as "0 to 100000". In
// two conflicting modes, the later one is named. "-geometry" input is reported under its two-dash
// form.
INSTANTIATE_TEST_SUITE_P(
    All, CommandLineErrors,
    ::testing::Values(
        BadCase{{"--bogus"}, "bogus"}, BadCase{{"stray"}, "stray"},
        BadCase{{"--window-id"}, "--window-id"}, BadCase{{"--window-id", "0xZZ"}, "--window-id"},
        BadCase{{"--window-id", "0"}, "--window-id"}, BadCase{{"--snapshot"}, "--snapshot"},
        BadCase{{"--snapshot", "a.png", "--at", "-1"}, "--at"},
        BadCase{{"--snapshot", "a.png", "--at", "nan"}, "--at"},
        BadCase{{"--frames", "0", "--out", "d"}, "--frames"}, BadCase{{"--frames", "2"}, "--out"},
        BadCase{{"--at", "3"}, "--at"},
        BadCase{{"--size", "0x10", "--snapshot", "a.png"}, "--size"},
        BadCase{{"--size", "100x100"}, "--size"}, BadCase{{"--window", "--root"}, "--root"},
        BadCase{{"--snow-count", "-5"}, "0 to 100000"},
        BadCase{{"--snow-count", "100001"}, "0 to 100000"},
        BadCase{{"--trail-length", "0"}, "1 to 1000"}, BadCase{{"--tune", "59"}, "0 to 58"},
        BadCase{{"--background", "rain"}, "fog or sky"}, BadCase{{"--seed", "x"}, "--seed"},
        BadCase{{"--no-tune"}, "no-tune"}, BadCase{{"-geometry", "big"}, "--geometry"},
        BadCase{{"-geometry"}, "--geometry"}, BadCase{{"-visual"}, "--visual"},
        BadCase{{"--root", "--window"}, "--window"}, BadCase{{"--register", "--root"}, "--root"},
        BadCase{{"--max-fps", "0"}, "1 to 60"}, BadCase{{"--max-fps", "61"}, "1 to 60"},
        BadCase{{"-delay", "-5"}, "microseconds"}, BadCase{{"--no-tune"}, "no-tune"}));

// Equal table sizes plus a hit for each stored key tie the two tables together. Each option must
// also come back from a lookup by its own flag. Its default must match the store's, sit inside its
// range, and agree with the store on whether it is a bool.
TEST(OptionTable, CoversEveryStoredKeyWithItsDefaultInRange) {
    ASSERT_EQ(kPreferenceKeyCount, kHostOptionCount);
    for (const PreferenceKey& k : kPreferenceKeys) {
        const HostOption* o = FindOptionByKey(k.key);
        ASSERT_NE(o, nullptr) << k.key;
        EXPECT_EQ(OptionDefault(*o), k.defaultValue) << k.key;
        EXPECT_GE(k.defaultValue, o->low) << k.key;
        EXPECT_LE(k.defaultValue, o->high) << k.key;
        EXPECT_EQ(o->type == OptionType::Bool, k.type == PreferenceKey::Type::Bool) << k.key;
        EXPECT_EQ(FindOptionByFlag(o->flag), o);
    }
}

// The store's low is the option's low capped at 0, since an absent key reads as 0. For example,
// --trail-length takes 1 to 1000 but the store takes 0 to 1000. The highs must be equal.
TEST(OptionTable, RangesAgreeWithTheStore) {
    // The store takes what the command line takes, and the 0 of an absent key.
    for (const PreferenceKey& k : kPreferenceKeys) {
        const HostOption* o = FindOptionByKey(k.key);
        ASSERT_NE(o, nullptr) << k.key;
        EXPECT_EQ(k.low, std::min<int64_t>(o->low, 0)) << k.key;
        EXPECT_EQ(o->high, k.high) << k.key;
    }
}

// The hack defaults differ from the stored defaults only in having sound and music off. They also
// keep MainMonitorOnly false.
TEST(OptionTable, XScreenSaverRunsAreSilentByDefault) {
    const ViewPreferences hack = HackDefaultPreferences();
    EXPECT_FALSE(hack.settings.WANTSOUND);
    EXPECT_FALSE(hack.settings.PLAYMUSIC);
    // Everything else is the stored defaults.
    const SETTINGS d;
    EXPECT_EQ(hack.settings.NUM_SNOW, d.NUM_SNOW);
    EXPECT_EQ(hack.settings.TRAILLENGTH, d.TRAILLENGTH);
    EXPECT_EQ(hack.settings.BGTYPE, d.BGTYPE);
    EXPECT_EQ(hack.settings.SelectedTune, d.SelectedTune);
    EXPECT_EQ(hack.settings.WANTSNOW, d.WANTSNOW);
    EXPECT_EQ(hack.settings.WANTTRAIL, d.WANTTRAIL);
    EXPECT_FALSE(hack.MainMonitorOnly);
}

// Both ends of each range must survive a write and a read back, so ApplyOption and ReadOption
// reach the same field with the same encoding. Low is written over high, so a setter that ignored
// its value would fail.
TEST(OptionTable, ApplyAndReadAgreeForEveryOption) {
    for (const HostOption& o : kHostOptions) {
        ViewPreferences p;
        ApplyOption(o, o.high, p);
        EXPECT_EQ(ReadOption(o, p), o.high) << o.key;
        ApplyOption(o, o.low, p);
        EXPECT_EQ(ReadOption(o, p), o.low) << o.key;
    }
}

// Each flag is looked for in its two-dash form, so a flag added to the table without usage text
// fails here.
TEST(OptionTable, HelpNamesEveryFlag) {
    const std::string help = UsageText();
    for (const HostOption& o : kHostOptions)
        EXPECT_NE(help.find(std::string("--") + o.flag), std::string::npos) << o.flag;
}

} // namespace
