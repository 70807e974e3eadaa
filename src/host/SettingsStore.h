// The persistent per-module preference store: a GLib key file named after the module,
// "$XDG_CONFIG_HOME/tinselgrove/<module>.ini" (XDG_CONFIG_HOME defaulting to ~/.config).
//
// Absent or mistyped keys read NO / 0.  A file that exists but cannot be read is left alone
// for the run (reported, treated as empty, never overwritten).  A file that cannot be parsed is
// moved aside (kept as "<file>.corrupt", or with a number after it), reported once on standard
// error and treated as empty.  Synchronize writes a temporary file and renames it over the store,
// so a crash mid-save leaves either the old or the new file, never a torn one.
//
// Main thread only.  Loading and saving the SETTINGS record are separate, so the host can
// load, apply one-run overrides in memory, and never write them.
#pragma once

#include "host/Settings.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr const char* kModuleName = "wqGlimmerbaySS";
constexpr const char* kPreferencesVersion = "1.0";

// One user preference key, its stored type and the default the version reset writes.
struct PreferenceKey {
    enum class Type { Bool, Integer };
    const char* key;
    Type type;
    int64_t defaultValue; // 0 / 1 for booleans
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
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

    // "$XDG_CONFIG_HOME/tinselgrove/<module>.ini" (a relative XDG_CONFIG_HOME is ignored).
    static std::string PathFor(const std::string& module);
    const std::string& path() const { return path_; }
    // Where an unparsable file was moved this run, empty if none.
    const std::string& movedAsidePath() const { return movedAside_; }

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
    SettingsStore(std::string path, bool);
    // Loads the file at path_, moving an unparsable one aside (see the header comment).
    void Read();
    std::string path_;
    std::string movedAside_;
    bool readOnly_ = false; // the file exists but could not be read: never overwrite it
    struct KeyFile;
    std::unique_ptr<KeyFile> file_;
};

// Fills `settings` (all but dataPath) and `mainMonitorOnly` from the store, applying the
// version rule: a missing or different "version" resets the store to the defaults, writes
// it (Synchronize) and loads the defaults.  Returns false only when that reset could not be
// written; the record then still holds the defaults.
bool LoadPreferences(SettingsStore& store, SETTINGS* settings, bool* mainMonitorOnly);

// Writes the nine user keys from the record and flag into the store's memory only: no
// "version", no Synchronize.  Never fails.
void WritePreferences(SettingsStore& store, const SETTINGS& settings, bool mainMonitorOnly);

// Writes the nine user keys from the record and flag, then Synchronize.  "version" is written
// only when the store lacks the current one, so that the next load keeps what was saved.
// False when the file cannot be written.
bool SavePreferences(SettingsStore& store, const SETTINGS& settings, bool mainMonitorOnly);
