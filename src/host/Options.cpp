#include "host/Options.h"

#include "host/SettingsStore.h"
#include "host/TinselgroveView.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
const char* const kBackgrounds[] = {"fog", "sky"};
} // namespace

const HostOption kHostOptions[kHostOptionCount] = {
    {"MainMonitorOnly", "main-display-only", OptionType::Bool, 0, 1, nullptr,
     "show the scene only on the main display (others stay black)"},
    {"NumSnow", "snow-count", OptionType::Integer, 0, 100000, nullptr, "number of snowflakes"},
    {"TrailLength", "trail-length", OptionType::Integer, 1, 1000, nullptr,
     "points kept in the sleigh's trail"},
    {"BGType", "background", OptionType::Choice, 0, 1, kBackgrounds,
     "background: fog (dark winter fog, fastest) or sky (deep blue night sky)"},
    {"SelectedTune", "tune", OptionType::Integer, 0, 58, nullptr,
     "carol to play: 0 to 57 one carol, 58 a random carol each time"},
    {"PlayMusic", "music", OptionType::Bool, 0, 1, nullptr, "play Christmas carols"},
    {"WantSound", "sound", OptionType::Bool, 0, 1, nullptr,
     "play the sound effects (bells, voice, wind)"},
    {"WantSnow", "snow", OptionType::Bool, 0, 1, nullptr, "let snow fall"},
    {"WantTrail", "trail", OptionType::Bool, 0, 1, nullptr, "the sleigh leaves a red trail"},
    {"MaxFps", "max-fps", OptionType::Integer, 1, 60, nullptr,
     "frames drawn per second at most (35 is smooth; fewer use less processor time)"},
};

const HostOption* FindOptionByKey(const std::string& key) {
    for (const HostOption& o : kHostOptions)
        if (key == o.key)
            return &o;
    return nullptr;
}

const HostOption* FindOptionByFlag(const std::string& flag) {
    for (const HostOption& o : kHostOptions)
        if (flag == o.flag)
            return &o;
    return nullptr;
}

int64_t OptionDefault(const HostOption& option) {
    for (const PreferenceKey& k : kPreferenceKeys)
        if (std::strcmp(k.key, option.key) == 0)
            return k.defaultValue;
    return 0;
}

int64_t HackDefault(const HostOption& option) {
    const std::string key = option.key;
    if (key == "WantSound" || key == "PlayMusic")
        return 0;
    return OptionDefault(option);
}

ViewPreferences HackDefaultPreferences() {
    ViewPreferences prefs;
    for (const HostOption& o : kHostOptions)
        ApplyOption(o, HackDefault(o), prefs);
    return prefs;
}

std::optional<int64_t> ParseOptionValue(const HostOption& option, const std::string& text) {
    if (option.type == OptionType::Choice)
        for (int64_t i = option.low; i <= option.high; ++i)
            if (text == option.choices[i - option.low])
                return i;
    if (option.type == OptionType::Bool) {
        if (text == "yes" || text == "true" || text == "on")
            return 1;
        if (text == "no" || text == "false" || text == "off")
            return 0;
    }
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < option.low || v > option.high)
        return std::nullopt;
    return v;
}

void ApplyOption(const HostOption& option, int64_t value, ViewPreferences& prefs) {
    const std::string key = option.key;
    SETTINGS& s = prefs.settings;
    if (key == "MainMonitorOnly")
        prefs.MainMonitorOnly = value != 0;
    else if (key == "NumSnow")
        s.NUM_SNOW = value;
    else if (key == "TrailLength")
        s.TRAILLENGTH = value;
    else if (key == "BGType")
        s.BGTYPE = static_cast<int32_t>(value);
    else if (key == "SelectedTune")
        s.SelectedTune = static_cast<int32_t>(value);
    else if (key == "PlayMusic")
        s.PLAYMUSIC = value != 0;
    else if (key == "WantSound")
        s.WANTSOUND = value != 0;
    else if (key == "WantSnow")
        s.WANTSNOW = value != 0;
    else if (key == "WantTrail")
        s.WANTTRAIL = value != 0;
    else if (key == "MaxFps")
        s.MaxFps = static_cast<int32_t>(value);
}

int64_t ReadOption(const HostOption& option, const ViewPreferences& prefs) {
    const std::string key = option.key;
    const SETTINGS& s = prefs.settings;
    if (key == "MainMonitorOnly")
        return prefs.MainMonitorOnly;
    if (key == "NumSnow")
        return s.NUM_SNOW;
    if (key == "TrailLength")
        return s.TRAILLENGTH;
    if (key == "BGType")
        return s.BGTYPE;
    if (key == "SelectedTune")
        return s.SelectedTune;
    if (key == "PlayMusic")
        return s.PLAYMUSIC;
    if (key == "WantSound")
        return s.WANTSOUND;
    if (key == "WantSnow")
        return s.WANTSNOW;
    if (key == "WantTrail")
        return s.WANTTRAIL;
    if (key == "MaxFps")
        return s.MaxFps;
    return 0;
}
