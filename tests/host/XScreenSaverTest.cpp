// The main-display decision of an XScreenSaver copy, the $XSCREENSAVER_WINDOW parsing and the
// hack's XML description against the option table.
#include "host/Options.h"
#include "host/SettingsStore.h"
#include "host/TuneTable.h"
#include "host/platform/XMainDisplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(MainDisplay, WindowHoldingThePrimaryOutputsCentreIsMain) {
    const XRect left{0, 0, 1920, 1080}, right{1920, 0, 1280, 1024};
    const auto mainIsRight = ChooseMainOutput(right, {left, right});
    EXPECT_TRUE(WindowIsOnMainDisplay(right, mainIsRight));
    EXPECT_FALSE(WindowIsOnMainDisplay(left, mainIsRight));
    // XScreenSaver's per-monitor window on the left; no primary set: the first output is main.
    const auto firstActive = ChooseMainOutput(std::nullopt, {left, right});
    EXPECT_TRUE(WindowIsOnMainDisplay(left, firstActive));
    EXPECT_FALSE(WindowIsOnMainDisplay(right, firstActive));
    // The root window spans both: one copy, so it is main.
    EXPECT_TRUE(WindowIsOnMainDisplay({0, 0, 3200, 1080}, mainIsRight));
    // No RandR outputs at all: a single screen.
    EXPECT_TRUE(WindowIsOnMainDisplay(left, ChooseMainOutput(std::nullopt, {})));
    // A primary output that is switched off (no size) is ignored.
    EXPECT_EQ(ChooseMainOutput(XRect{0, 0, 0, 0}, {right})->x, 1920);
}

TEST(MainDisplay, XScreenSaverWindowInHexOrDecimal) {
    EXPECT_EQ(ParseXScreenSaverWindow("0x1a00003"), 0x1a00003ul);
    EXPECT_EQ(ParseXScreenSaverWindow("0X1A00003"), 0x1a00003ul);
    EXPECT_EQ(ParseXScreenSaverWindow("27262979"), 27262979ul);
    EXPECT_EQ(ParseXScreenSaverWindow(nullptr), 0ul);
    EXPECT_EQ(ParseXScreenSaverWindow(""), 0ul);
    EXPECT_EQ(ParseXScreenSaverWindow("window"), 0ul);
    EXPECT_EQ(ParseXScreenSaverWindow("12abc"), 0ul);
}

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
const std::set<std::string> kAttributes = {
    "name",        "_label",  "gl",   "id",      "arg",     "arg-set",
    "arg-unset",   "type",    "low",  "high",    "default", "_low-label",
    "_high-label", "convert", "href", "version", "encoding"};

TEST(HackDescription, UsesOnlyTheSchemaOfDebiansHackDescriptions) {
    const std::string xml = ReadXml();
    ASSERT_FALSE(xml.empty());
    const std::regex element(R"(<([A-Za-z_][A-Za-z0-9_-]*))");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element);
         it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(kElements.count((*it)[1])) << "element " << (*it)[1];
    const std::regex attribute(R"(\s([A-Za-z_][A-Za-z0-9_-]*)=")");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attribute);
         it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(kAttributes.count((*it)[1])) << "attribute " << (*it)[1];
}

TEST(HackDescription, NumbersMatchTheOptionTable) {
    const std::string xml = ReadXml();
    const std::regex number(
        R"re(<number[^>]*arg="--([a-z-]+) %"[^>]*low="(-?\d+)" high="(-?\d+)" default="(-?\d+)")re");
    int seen = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), number);
         it != std::sregex_iterator(); ++it) {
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
    const std::regex boolean(R"re(<boolean[^>]*(arg-set|arg-unset)="--([a-z-]+)")re");
    int seen = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), boolean);
         it != std::sregex_iterator(); ++it) {
        std::string flag = (*it)[2];
        if (flag == "fps")
            continue;
        const bool unset = (*it)[1] == "arg-unset";
        if (unset) {
            ASSERT_EQ(flag.rfind("no-", 0), 0u) << flag;
            flag = flag.substr(3);
        }
        const HostOption* o = FindOptionByFlag(flag);
        ASSERT_NE(o, nullptr) << flag;
        EXPECT_EQ(o->type, OptionType::Bool);
        // A box that starts checked must pass --no-x when cleared, and the other way round.
        EXPECT_EQ(OptionDefault(*o) != 0, unset) << flag;
        ++seen;
    }
    EXPECT_EQ(seen, 5); // every boolean option of the table
}

TEST(HackDescription, TuneMenuListsTheTitlesInTableOrder) {
    const std::string xml = ReadXml();
    for (int i = 0; i < kTuneCount; ++i) {
        std::string title = TuneNames[i];
        size_t p;
        while ((p = title.find('\'')) != std::string::npos)
            title.replace(p, 1, "&apos;");
        const std::string option = "<option id=\"tune" + std::to_string(i) + "\" _label=\"" +
                                   title + "\" arg-set=\"--tune " + std::to_string(i) + "\"/>";
        EXPECT_NE(xml.find(option), std::string::npos) << option;
    }
    EXPECT_NE(xml.find(std::string("_label=\"") + TuneNames[kRandomTune] + "\"/>"),
              std::string::npos);
}

} // namespace
