// The main-display decision of an XScreenSaver copy, the $XSCREENSAVER_WINDOW parsing and the
// hack's XML description against the option table.
#include "TempDir.h"
#include "host/HackXml.h"
#include "host/Options.h"
#include "host/Register.h"
#include "host/SettingsStore.h"
#include "host/SoundNotes.h"
#include "host/TuneTable.h"
#include "host/platform/XMainDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// ChooseMainOutput picks the primary output when it has a size and otherwise the first output, and
// WindowIsOnMainDisplay then judges each window. The checks agree with a centre rule: the right
// output (1920, 0, 1280, 1024) has its centre at (2560, 512), which lies inside the right window
// and the 3200-wide root window but outside the left window spanning x 0 to 1920.
TEST(MainDisplay, WindowHoldingThePrimaryOutputsCentreIsMain) {
    const XRect left{0, 0, 1920, 1080}, right{1920, 0, 1280, 1024};
    const auto mainIsRight = ChooseMainOutput(right, {left, right});
    EXPECT_TRUE(WindowIsOnMainDisplay(right, mainIsRight));
    EXPECT_FALSE(WindowIsOnMainDisplay(left, mainIsRight));
    // XScreenSaver's per-monitor window on the left; no primary set: the first output is main.
    const auto firstActive = ChooseMainOutput(std::nullopt, {left, right});
    // With no primary, the left output comes first in the list and so becomes main, and the two
    // windows swap results.
    EXPECT_TRUE(WindowIsOnMainDisplay(left, firstActive));
    EXPECT_FALSE(WindowIsOnMainDisplay(right, firstActive));
    // The root window spans both: one copy, so it is main.
    EXPECT_TRUE(WindowIsOnMainDisplay({0, 0, 3200, 1080}, mainIsRight));
    // No RandR outputs at all: a single screen.
    EXPECT_TRUE(WindowIsOnMainDisplay(left, ChooseMainOutput(std::nullopt, {})));
    // A primary output that is switched off (no size) is ignored.
    EXPECT_EQ(ChooseMainOutput(XRect{0, 0, 0, 0}, {right})->x, 1920);
}

// A value with a 0x or 0X prefix reads as hex and any other as decimal, so 0x1a00003 and 27262979
// are the same window id, since 1·16^6 + 10·16^5 + 3 = 27262979. Null, empty and non-numeric input
// all give 0.
TEST(MainDisplay, XScreenSaverWindowInHexOrDecimal) {
    EXPECT_EQ(ParseXScreenSaverWindow("0x1a00003"), 0x1a00003ul);
    EXPECT_EQ(ParseXScreenSaverWindow("0X1A00003"), 0x1a00003ul);
    EXPECT_EQ(ParseXScreenSaverWindow("27262979"), 27262979ul);
    EXPECT_EQ(ParseXScreenSaverWindow(nullptr), 0ul);
    EXPECT_EQ(ParseXScreenSaverWindow(""), 0ul);
    EXPECT_EQ(ParseXScreenSaverWindow("window"), 0ul);
    // Trailing characters make the whole value invalid instead of yielding the leading 12, so only
    // a string that is entirely a number gives a window.
    EXPECT_EQ(ParseXScreenSaverWindow("12abc"), 0ul);
}

// Reads the whole hack description named by the build-time TG_HOST_XML_PATH. A file that cannot be
// opened gives an empty string, which the schema test asserts against before matching anything.
std::string ReadXml() {
    std::ifstream in(TG_HOST_XML_PATH);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Elements and attributes that the hack descriptions of Debian's xscreensaver packages use.
const std::set<std::string> kElements = {"screensaver",
                                         "command",
                                         "video",
                                         "number",
                                         "boolean",
                                         "select",
                                         "option",
                                         "hgroup",
                                         "vgroup",
                                         "string",
                                         "file",
                                         "xscreensaver-image",
                                         "xscreensaver-text",
                                         "xscreensaver-updater",
                                         "_description"};
// Attribute names accepted anywhere in the text, including those of an XML declaration, since the
// attribute scan below is not limited to the elements it found.
const std::set<std::string> kAttributes = {
    "name",        "_label",  "gl",   "id",      "arg",     "arg-set",
    "arg-unset",   "type",    "low",  "high",    "default", "_low-label",
    "_high-label", "convert", "href", "version", "encoding"};

TEST(HackDescription, UsesOnlyTheSchemaOfDebiansHackDescriptions) {
    const std::string xml = ReadXml();
    ASSERT_FALSE(xml.empty());
    // Matches every '<' followed directly by a name. Closing tags ('</') and declarations or
    // comments ('<?', '<!') fail on the name's first character and are not checked.
    const std::regex element(R"(<([A-Za-z_][A-Za-z0-9_-]*))");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element);
         it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(kElements.count((*it)[1])) << "element " << (*it)[1];
    // An attribute counts only when whitespace precedes its name and a double quote follows the
    // '=', so every double-quoted attribute in any tag must be in kAttributes.
    const std::regex attribute(R"(\s([A-Za-z_][A-Za-z0-9_-]*)=")");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attribute);
         it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(kAttributes.count((*it)[1])) << "attribute " << (*it)[1];
}

TEST(HackDescription, NumbersMatchTheOptionTable) {
    const std::string xml = ReadXml();
    // The pattern needs the flag written as '--name %' in arg, followed later by low, high and
    // default, with those three adjacent and separated by single spaces. A number element laid out
    // otherwise is not matched, which the count below catches.
    const std::regex number(
        R"re(<number[^>]*arg="--([a-z-]+) %"[^>]*low="(-?\d+)" high="(-?\d+)" default="(-?\d+)")re");
    int seen = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), number);
         it != std::sregex_iterator(); ++it) {
        // Each matched flag must name an option of the table, and its low, high and OptionDefault
        // must equal the XML's numbers, which stoll reads so that negative bounds compare too.
        const HostOption* o = FindOptionByFlag((*it)[1]);
        ASSERT_NE(o, nullptr) << (*it)[1];
        EXPECT_EQ(std::stoll((*it)[2]), o->low) << o->flag;
        EXPECT_EQ(std::stoll((*it)[3]), o->high) << o->flag;
        EXPECT_EQ(std::stoll((*it)[4]), OptionDefault(*o)) << o->flag;
        ++seen;
    }
    EXPECT_EQ(seen, 3); // snow count, trail length and frame rate
}

TEST(HackDescription, BooleansAreSetOrUnsetByTheirStoredDefault) {
    const std::string xml = ReadXml();
    // Captures which of arg-set or arg-unset the boolean uses, and the flag it passes without the
    // leading dashes.
    const std::regex boolean(R"re(<boolean[^>]*(arg-set|arg-unset)="--([a-z-]+)")re");
    int seen = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), boolean);
         it != std::sregex_iterator(); ++it) {
        std::string flag = (*it)[2];
        if (flag == "fps")
            continue;
        const bool unset = (*it)[1] == "arg-unset";
        if (unset) {
            // An arg-unset flag must start with 'no-' (rfind at 0 is a prefix test), and the rest
            // names the option, so '--no-trail' would be looked up as 'trail'.
            ASSERT_EQ(flag.rfind("no-", 0), 0u) << flag;
            flag = flag.substr(3);
        }
        const HostOption* o = FindOptionByFlag(flag);
        ASSERT_NE(o, nullptr) << flag;
        EXPECT_EQ(o->type, OptionType::Bool);
        // A box that starts checked must pass --no-x when cleared, and the other way round;
        // the hack's own defaults count (silent: sound and carols start off).
        EXPECT_EQ(HackDefault(*o) != 0, unset) << flag;
        ++seen;
    }
    // The fps box is skipped before the count, so the five are the booleans that were looked up in
    // the table.
    EXPECT_EQ(seen, 5); // every boolean option of the table
}

TEST(HackDescription, TuneMenuListsExactlyTheInstalledTitlesInTableOrder) {
    const std::string xml = ReadXml();
    size_t last = 0;
    int listed = 0;
    // Builds the exact option line for each tune index. The line must be present exactly when
    // TuneFileInstalled finds that tune's file in the baked data folder, and each found line must
    // sit after the previous one, which keeps the menu in table order.
    for (int i = 0; i < kTuneCount; ++i) {
        std::string title = TuneNames[i];
        size_t p;
        // Apostrophes become &apos; as the XML writes them. The loop ends because the replacement
        // holds no apostrophe, so each pass removes one.
        while ((p = title.find('\'')) != std::string::npos)
            title.replace(p, 1, "&apos;");
        const std::string option = "<option id=\"tune" + std::to_string(i) + "\" _label=\"" +
                                   title + "\" arg-set=\"--tune " + std::to_string(i) + "\"/>";
        const size_t at = xml.find(option);
        EXPECT_EQ(at != std::string::npos, TuneFileInstalled(TG_BAKED_DATA_DIR, i)) << option;
        if (at != std::string::npos) {
            EXPECT_GT(at, last) << option;
            last = at;
            ++listed;
        }
    }
    // At least one tune is listed and at least one is left out, so both the shipped and the
    // unshipped paths are exercised. The placeholder must be gone once the description is filled.
    EXPECT_GT(listed, 0) << "the build has carols";
    EXPECT_LT(listed, kTuneCount) << "some tunes are not shipped";
    EXPECT_EQ(xml.find("@TUNE_OPTIONS@"), std::string::npos);
    EXPECT_NE(xml.find(std::string("_label=\"") + TuneNames[kRandomTune] + "\"/>"),
              std::string::npos);
    EXPECT_NE(xml.find("Hark The Herald Angels Sing"), std::string::npos);
}

TEST(HackDescription, WideNumbersAreSpinButtons) {
    // Thousands of flakes or trail points on a slider would put the defaults at its far left;
    // the smoothness (1 to 60 frames a second) suits a slider.
    const std::string xml = ReadXml();
    // Captures each number's id and type, which must be its first two attributes in that order.
    // The map keeps the last type seen for an id.
    const std::regex number(R"re(<number id="([a-z]+)" type="([a-z]+)")re");
    std::map<std::string, std::string> types;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), number);
         it != std::sregex_iterator(); ++it)
        types[(*it)[1]] = (*it)[2];
    EXPECT_EQ(types, (std::map<std::string, std::string>{{"snowcount", "spinbutton"},
                                                         {"traillength", "spinbutton"},
                                                         {"maxfps", "slider"}}));
}

// An empty folder yields no options. Files are written for tunes 38 and then 2, yet tune2 is
// listed first, so the lines follow table order and not the order in which files appear. Each line
// is indented eight spaces and ends in a newline.
TEST(HackDescription, TuneOptionsFollowTheFilesOfAFolder) {
    tgtest::TempDir dir;
    EXPECT_EQ(TuneOptions(dir.path()), "");
    dir.Write(MusicFiles[38], std::string("MThd"));
    dir.Write(MusicFiles[2], std::string("MThd"));
    EXPECT_EQ(
        TuneOptions(dir.path() + "/"),
        "        <option id=\"tune2\" _label=\"12 Days of Christmas\" arg-set=\"--tune 2\"/>\n"
        "        <option id=\"tune38\" _label=\"Linus&apos; Song\" arg-set=\"--tune 38\"/>\n");
    // The placeholder line and its own newline are replaced by the option text, so
    // '<a>\n@TUNE_OPTIONS@\n</a>\n' becomes '<a>\n', then the option lines, then '</a>\n'.
    EXPECT_EQ(FillHackDescription("<a>\n@TUNE_OPTIONS@\n</a>\n", dir.path()),
              "<a>\n" + TuneOptions(dir.path()) + "</a>\n");
}

// Each case gives the settings, the tuneAsked and output flags and a sound font path. The notes
// must hold exactly one newline per expected mention and contain each expected text.
TEST(SoundNotes, OneLinePerProblemNamingWhatToInstallOrWhereToPutIt) {
    tgtest::TempDir dir;
    dir.Write(MusicFiles[2], std::string("MThd"));
    dir.Write("font.sf2", std::string("RIFF"));
    const std::string font = dir.File("font.sf2");
    SETTINGS on;
    on.WANTSOUND = true;
    on.PLAYMUSIC = true;
    on.SelectedTune = 2;
    SETTINGS quiet = on;
    quiet.WANTSOUND = quiet.PLAYMUSIC = false;
    struct Case {
        SETTINGS settings;
        bool tuneAsked, output;
        std::string soundFont;
        std::vector<std::string> mentions; // one line each
    };
    SETTINGS missingTune = on;
    missingTune.SelectedTune = 11;
    SETTINGS randomTune = on;
    randomTune.SelectedTune = kRandomTune;
    SETTINGS askedButOff = quiet;
    askedButOff.SelectedTune = 11;
    // Sound off gives no notes, even with a missing font, and a random tune needs no file. A tune
    // asked for explicitly is reported even with sound off, and the last case shows that three
    // problems give three lines.
    const Case cases[] = {
        {on, false, true, font, {}},
        {quiet, false, false, "/nowhere.sf2", {}},
        {on, false, false, font, {"pipewire-pulse"}},
        {on, false, true, "/nowhere.sf2", {"fluid-soundfont-gm"}},
        {missingTune, false, true, font, {"CHESTNUT.MID into " + dir.path() + "/"}},
        {randomTune, false, true, font, {}},
        {askedButOff, true, true, font, {"CHESTNUT.MID"}},
        {missingTune,
         false,
         false,
         "/nowhere.sf2",
         {"pipewire-pulse", "fluid-soundfont-gm", "CHESTNUT.MID"}},
    };
    for (const Case& c : cases) {
        const std::string notes =
            SoundNotes(c.settings, c.tuneAsked, dir.path(), c.output, c.soundFont);
        EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'),
                  static_cast<long>(c.mentions.size()))
            << notes;
        for (const std::string& m : c.mentions)
            EXPECT_NE(notes.find(m), std::string::npos) << m << " in " << notes;
    }
}

// A window is a preview only when it is smaller than every output. At 1280×1024 a window is
// smaller than the 1920×1080 monitor but equal to the other one, so it counts as a saver window.
// With no outputs, the screen's size is the measure.
TEST(PreviewPane, AWindowSmallerThanEveryOutputIsAPreview) {
    const XRect screen{0, 0, 3200, 1080};
    const std::vector<XRect> outputs = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_TRUE(WindowIsPreview({100, 100, 300, 200}, outputs, screen));
    EXPECT_FALSE(WindowIsPreview({1920, 0, 1280, 1024}, outputs, screen)) << "a monitor's own";
    EXPECT_FALSE(WindowIsPreview({0, 0, 1920, 1080}, outputs, screen));
    EXPECT_FALSE(WindowIsPreview({0, 0, 3200, 1080}, outputs, screen)) << "the root window";
    // Smaller than one output but not the other: a saver window on the small monitor.
    EXPECT_FALSE(WindowIsPreview({0, 0, 1280, 1024}, outputs, screen));
    // No RandR: compared with the screen.
    EXPECT_TRUE(WindowIsPreview({0, 0, 320, 240}, {}, {0, 0, 640, 480}));
    EXPECT_FALSE(WindowIsPreview({0, 0, 640, 480}, {}, {0, 0, 640, 480}));
}

// X resource text with backslash-newline continuations, an entry prefixed 'GL:', and another
// resource after the list, so ProgramsResource must stop where the continued *programs value ends.
const char* const kAppDefaults = "! comment\n"
                                 "*mode: random\n"
                                 "*programs:\t\t\t\t\t\t\t\t      \\\n"
                                 "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                 "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                                 "\t\t\t\txjack --root\t\t\t\t    \\n\n"
                                 "*pointerPollTime: 0:00:05\n";

TEST(Register, AFreshAccountGetsXScreenSaversListWithTheHackFirst) {
    const std::string list = ProgramsResource(kAppDefaults);
    EXPECT_EQ(list.rfind("*programs:", 0), 0u);
    EXPECT_NE(list.find("xjack"), std::string::npos);
    EXPECT_EQ(list.find("pointerPollTime"), std::string::npos);

    // For an empty file the result starts with 'programs:' without the '*' and puts the
    // tinselgrove entry ahead of maze.
    const std::string made = AddHackToProgramList("", false, list);
    EXPECT_EQ(made.rfind("programs:", 0), 0u) << made;
    const size_t hack = made.find("tinselgrove --root");
    ASSERT_NE(hack, std::string::npos);
    EXPECT_LT(hack, made.find("maze"));
    EXPECT_NE(made.find("xjack"), std::string::npos) << "nothing of the list is lost";
    // Listed once: a second run changes nothing.
    EXPECT_EQ(AddHackToProgramList(made, true, list), made);
}

TEST(Register, AnExistingListGainsOneEntryAndKeepsEverythingElse) {
    const std::string current = "timeout:\t0:10:00\nmode:\t\tone\nselected:\t2\n"
                                "programs:\t\t\t\t\t\t\t      \\\n"
                                "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                "\t\t\t\txjack --root\t\t\t\t    \\n\n"
                                "pointerHysteresis: 10\n";
    // Inserting into an existing list adds exactly kHackEntry plus one newline, right after the
    // 'programs:' continuation line and before maze. The size check leaves room for no other
    // change, so every other setting stays byte for byte.
    const std::string updated = AddHackToProgramList(current, true, "");
    EXPECT_EQ(updated.size(), current.size() + std::string(kHackEntry).size() + 1);
    EXPECT_NE(updated.find("selected:\t2"), std::string::npos);
    EXPECT_NE(updated.find(std::string("\\\n") + kHackEntry + "\n\t\t\t\tmaze"), std::string::npos)
        << updated;
    // A file without a list of its own takes XScreenSaver's, so no hack goes missing.
    const std::string noList =
        AddHackToProgramList("timeout: 0:05:00\n", true, ProgramsResource(kAppDefaults));
    // The file's own text stays first, and the list that follows holds both xjack and tinselgrove.
    EXPECT_EQ(noList.rfind("timeout: 0:05:00\n", 0), 0u);
    EXPECT_NE(noList.find("xjack"), std::string::npos);
    EXPECT_NE(noList.find("tinselgrove"), std::string::npos);
}

} // namespace
