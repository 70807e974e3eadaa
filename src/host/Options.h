// The one table of user options: each stored preference with its command-line flag, range and
// label.  The command line, the --help text and the XScreenSaver description (tinselgrove.xml)
// all come from it; the store's own key table gives the defaults, and a test checks they agree.
#pragma once

#include "world/Settings.h"

#include <cstdint>
#include <optional>
#include <string>

struct ViewPreferences;

enum class OptionType {
    Bool,    // --flag / --no-flag
    Integer, // --flag N, N within [low, high]
    Choice,  // --flag NAME (or its index), one of `choices`
};

struct HostOption {
    const char* key;  // preference key in the store
    const char* flag; // command-line name, without dashes
    OptionType type;
    int64_t low, high;          // accepted range (Bool: 0..1, Choice: 0..count-1)
    const char* const* choices; // Choice only: names of the values low..high
    const char* help;           // one line for --help
};

constexpr int kHostOptionCount = 10;
extern const HostOption kHostOptions[kHostOptionCount];

// The option for a store key or a flag; null when there is none.
const HostOption* FindOptionByKey(const std::string& key);
const HostOption* FindOptionByFlag(const std::string& flag);

// The store's default for the option's key (from the store's key table).
int64_t OptionDefault(const HostOption& option);

// The defaults of XScreenSaver's runs (--root, --window-id): the stored defaults, but silent,
// as hacks are by convention; the hack description's check boxes start from these.
int64_t HackDefault(const HostOption& option);
ViewPreferences HackDefaultPreferences();

// Parses a value for the option ("fog", "1", "3000"); nullopt when malformed or out of range.
std::optional<int64_t> ParseOptionValue(const HostOption& option, const std::string& text);

// Writes one value into the record or flag the key names.  Never fails for table options.
void ApplyOption(const HostOption& option, int64_t value, ViewPreferences& prefs);

// Reads the current value of the option from the record or flag.
int64_t ReadOption(const HostOption& option, const ViewPreferences& prefs);
