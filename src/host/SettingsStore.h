// The persistent per-module preference store: a GLib key file named after the module,
// "$XDG_CONFIG_HOME/tinselgrove/<module>.ini" (XDG_CONFIG_HOME defaulting to ~/.config).
//
// Absent keys read NO / 0; LoadPreferences replaces mistyped ones by their defaults.  A file that
// exists but cannot be read is left alone for the run (reported, treated as empty, never
// overwritten).  A file that cannot be parsed is moved aside (kept as "<file>.corrupt", or with a
// number after it), reported once on standard error and treated as empty.  Synchronize writes a
// temporary file and renames it over the store, so a crash mid-save leaves either the old or the
// new file, never a torn one.
//
// Main thread only.  Loading and saving the SETTINGS record are separate, so the host can
// load, apply one-run overrides in memory, and never write them.
#pragma once

#include "world/Settings.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr const char* kModuleName = "wqGlimmerbaySS";
constexpr const char* kPreferencesVersion = "1.0";

// One user preference key, its stored type, the default the version reset writes and the
// range a stored value must lie in (after the 32-bit truncation of BGType and SelectedTune).
// The ranges hold the 0 an absent key reads, so that what was loaded saves and loads back.
struct PreferenceKey {
    enum class Type { Bool, Integer };
    const char* key;
    Type type;
    int64_t defaultValue; // 0 / 1 for booleans
    int64_t low, high;
};
// The nine user keys, in the order the version reset writes them.
constexpr int kPreferenceKeyCount = 10;
extern const PreferenceKey kPreferenceKeys[kPreferenceKeyCount];

class SettingsStore {
  public:
    // Opens (reads) the store of `module`; a missing file is an empty store.  Never fails:
    // problems are reported on standard error and leave the store empty.
    explicit SettingsStore(const std::string& module = kModuleName);
    // As above with an explicit file path (tests, tools).
    static SettingsStore AtPath(const std::string& path);
    // Opens the store for reading only: a damaged file stays where it is (reported) and
    // Synchronize never writes.  For runs that must leave the user's file alone.
    static SettingsStore ReadOnly(const std::string& module = kModuleName);
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

    // "$XDG_CONFIG_HOME/tinselgrove/<module>.ini" (a relative XDG_CONFIG_HOME is ignored).
    static std::string PathFor(const std::string& module);
    const std::string& path() const { return path_; }
    // Where an unparsable file was moved this run, empty if none.
    const std::string& movedAsidePath() const { return movedAside_; }

    // The value as written in the file (unescaped), empty when absent.
    std::string RawValue(const char* key) const;
    // Reads: absent or mistyped keys give "" / false / 0 ("present" tells them apart).
    bool HasKey(const char* key) const;
    std::string StringForKey(const char* key) const;
    bool BoolForKey(const char* key) const;
    int64_t IntegerForKey(const char* key) const;

    // Writes go to memory until Synchronize.
    void SetString(const char* key, const char* value);
    void SetBool(const char* key, bool value);
    void SetInteger(const char* key, int64_t value);

    // Atomically writes the store (creating its folder).  False, with the reason on standard
    // error, when it cannot be written; the previous file is then untouched.
    bool Synchronize();

  private:
    SettingsStore(std::string path, bool readOnly);
    // Loads the file at path_, moving an unparsable one aside (see the header comment).
    void Read();
    std::string path_;
    std::string movedAside_;
    bool readOnly_ = false;   // the file exists but could not be read: never overwrite it
    bool leaveAlone_ = false; // opened with ReadOnly: never move, never write
    struct KeyFile;
    std::unique_ptr<KeyFile> file_;
};

// Fills `settings` (all but dataPath) and `mainMonitorOnly` from the store, applying the
// version rule: a missing or different "version" resets the store to the defaults, writes
// it (Synchronize) and loads the defaults.  Returns false only when that reset could not be
// written; the record then still holds the defaults.  An absent key reads NO / 0; a key whose
// value is not of its type or out of its range takes its default, with one message naming it.
bool LoadPreferences(SettingsStore& store, SETTINGS* settings, bool* mainMonitorOnly);

// As LoadPreferences, but the version rule applies in memory only: nothing is written.
void ReadPreferences(const SettingsStore& store, SETTINGS* settings, bool* mainMonitorOnly);

// Describes the first line of a key file that is not a group, a key=value pair, a comment or
// blank: "line N: \"text\"", the text escaped (\xNN for bytes that are not printable ASCII)
// and shortened; empty when every line has one of those forms.
std::string DescribeBadLine(const std::string& content);

// The one way choices are saved (the configuration dialog's Save): writes the nine user keys
// from the record and flag, then Synchronize.  "version" is written
// only when the store lacks the current one, so that the next load keeps what was saved.
// False when the file cannot be written.
bool SavePreferences(SettingsStore& store, const SETTINGS& settings, bool mainMonitorOnly);
