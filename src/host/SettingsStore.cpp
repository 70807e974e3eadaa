#include "host/SettingsStore.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>

const PreferenceKey kPreferenceKeys[kPreferenceKeyCount] = {
    {"MainMonitorOnly", PreferenceKey::Type::Bool, 0},
    {"NumSnow", PreferenceKey::Type::Integer, 3000},
    {"TrailLength", PreferenceKey::Type::Integer, 20},
    {"BGType", PreferenceKey::Type::Integer, 1},
    {"SelectedTune", PreferenceKey::Type::Integer, 58},
    {"PlayMusic", PreferenceKey::Type::Bool, 0},
    {"WantSound", PreferenceKey::Type::Bool, 1},
    {"WantSnow", PreferenceKey::Type::Bool, 1},
    {"WantTrail", PreferenceKey::Type::Bool, 1},
    {"MaxFps", PreferenceKey::Type::Integer, 35},
};

namespace {

// All keys live in one group named after the module.
constexpr const char* kGroup = kModuleName;

struct GFree {
    void operator()(void* p) const { g_free(p); }
};
using OwnedText = std::unique_ptr<char, GFree>;

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

// First name of the form "<path>.corrupt", "<path>.corrupt.1", ... that is not taken.
std::string AsideName(const std::string& path) {
    std::string name = path + ".corrupt";
    for (int n = 1; g_file_test(name.c_str(), G_FILE_TEST_EXISTS) && n < 1000; ++n)
        name = path + ".corrupt." + std::to_string(n);
    return name;
}

} // namespace

struct SettingsStore::KeyFile {
    struct Free {
        void operator()(GKeyFile* k) const { g_key_file_free(k); }
    };
    std::unique_ptr<GKeyFile, Free> keys{g_key_file_new()};
};

std::string SettingsStore::PathFor(const std::string& module) {
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && g_path_is_absolute(xdg)) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : g_get_home_dir()) + "/.config";
    }
    return base + "/tinselgrove/" + module + ".ini";
}

SettingsStore::SettingsStore(const std::string& module) : SettingsStore(PathFor(module), true) {}

SettingsStore SettingsStore::AtPath(const std::string& path) {
    return SettingsStore(path, true);
}

SettingsStore::SettingsStore(std::string path, bool)
    : path_(std::move(path)), file_(std::make_unique<KeyFile>()) {
    Read();
}

SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

void SettingsStore::Read() {
    GError* raw = nullptr;
    if (g_key_file_load_from_file(file_->keys.get(), path_.c_str(), G_KEY_FILE_NONE, &raw))
        return;
    Error error(raw);
    if (error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT)
        return; // first run: an empty store
    file_ = std::make_unique<KeyFile>();
    // A key-file error on a regular file means its content is bad (GLib reports a folder in
    // its place as a parse error too).
    const bool unparsable =
        error->domain == G_KEY_FILE_ERROR && g_file_test(path_.c_str(), G_FILE_TEST_IS_REGULAR);
    if (!unparsable) {
        // Unreadable (permissions, a folder in the way...): the stored choices may still be
        // fine, so this run neither moves nor overwrites the file.
        readOnly_ = !(error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOTDIR);
        std::fprintf(stderr, "tinselgrove: cannot read preferences \"%s\": %s; using defaults\n",
                     path_.c_str(), error->message);
        return;
    }
    const std::string aside = AsideName(path_);
    if (g_rename(path_.c_str(), aside.c_str()) == 0) {
        movedAside_ = aside;
        std::fprintf(stderr,
                     "tinselgrove: preferences \"%s\" are damaged (%s); kept as \"%s\", "
                     "using defaults\n",
                     path_.c_str(), error->message, aside.c_str());
    } else {
        std::fprintf(stderr,
                     "tinselgrove: preferences \"%s\" are damaged (%s) and could not be moved "
                     "aside; using defaults\n",
                     path_.c_str(), error->message);
        readOnly_ = true; // keep it: a reset must not replace it
    }
}

bool SettingsStore::HasKey(const char* key) const {
    return g_key_file_has_key(file_->keys.get(), kGroup, key, nullptr);
}

std::string SettingsStore::StringForKey(const char* key) const {
    OwnedText value(g_key_file_get_string(file_->keys.get(), kGroup, key, nullptr));
    return value ? std::string(value.get()) : std::string();
}

bool SettingsStore::BoolForKey(const char* key) const {
    GError* raw = nullptr;
    const gboolean value = g_key_file_get_boolean(file_->keys.get(), kGroup, key, &raw);
    if (raw) {
        Error error(raw);
        return false;
    }
    return value != FALSE;
}

int64_t SettingsStore::IntegerForKey(const char* key) const {
    GError* raw = nullptr;
    const gint64 value = g_key_file_get_int64(file_->keys.get(), kGroup, key, &raw);
    if (raw) {
        Error error(raw);
        return 0;
    }
    return value;
}

void SettingsStore::SetString(const char* key, const char* value) {
    g_key_file_set_string(file_->keys.get(), kGroup, key, value);
}

void SettingsStore::SetBool(const char* key, bool value) {
    g_key_file_set_boolean(file_->keys.get(), kGroup, key, value);
}

void SettingsStore::SetInteger(const char* key, int64_t value) {
    g_key_file_set_int64(file_->keys.get(), kGroup, key, value);
}

bool SettingsStore::Synchronize() {
    if (readOnly_) {
        std::fprintf(stderr,
                     "tinselgrove: preferences not saved: \"%s\" exists but could not be read\n",
                     path_.c_str());
        return false;
    }
    OwnedText folder(g_path_get_dirname(path_.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
        std::fprintf(stderr, "tinselgrove: cannot create the preferences folder \"%s\"\n",
                     folder.get());
        return false;
    }
    gsize length = 0;
    OwnedText data(g_key_file_to_data(file_->keys.get(), &length, nullptr));
    GError* raw = nullptr;
    // g_file_set_contents writes a temporary file in the same folder and renames it.
    if (!g_file_set_contents(path_.c_str(), data.get(), static_cast<gssize>(length), &raw)) {
        Error error(raw);
        std::fprintf(stderr, "tinselgrove: cannot save preferences \"%s\": %s\n", path_.c_str(),
                     error->message);
        return false;
    }
    return true;
}

namespace {

// The record field behind each user key.
void Assign(const char* key, int64_t value, SETTINGS* s, bool* mainMonitorOnly) {
    const std::string k = key;
    if (k == "MainMonitorOnly")
        *mainMonitorOnly = value != 0;
    else if (k == "NumSnow")
        s->NUM_SNOW = value;
    else if (k == "TrailLength")
        s->TRAILLENGTH = value;
    else if (k == "BGType")
        s->BGTYPE = static_cast<int32_t>(static_cast<uint32_t>(value)); // low 32 bits
    else if (k == "SelectedTune")
        s->SelectedTune = static_cast<int32_t>(static_cast<uint32_t>(value));
    else if (k == "PlayMusic")
        s->PLAYMUSIC = value != 0;
    else if (k == "WantSound")
        s->WANTSOUND = value != 0;
    else if (k == "WantSnow")
        s->WANTSNOW = value != 0;
    else if (k == "WantTrail")
        s->WANTTRAIL = value != 0;
    else if (k == "MaxFps")
        s->MaxFps = static_cast<int32_t>(static_cast<uint32_t>(value));
}

int64_t Field(const char* key, const SETTINGS& s, bool mainMonitorOnly) {
    const std::string k = key;
    if (k == "MainMonitorOnly")
        return mainMonitorOnly;
    if (k == "NumSnow")
        return s.NUM_SNOW;
    if (k == "TrailLength")
        return s.TRAILLENGTH;
    if (k == "BGType")
        return s.BGTYPE;
    if (k == "SelectedTune")
        return s.SelectedTune;
    if (k == "PlayMusic")
        return s.PLAYMUSIC;
    if (k == "WantSound")
        return s.WANTSOUND;
    if (k == "WantSnow")
        return s.WANTSNOW;
    if (k == "MaxFps")
        return s.MaxFps;
    return s.WANTTRAIL;
}

void Put(SettingsStore& store, const PreferenceKey& key, int64_t value) {
    if (key.type == PreferenceKey::Type::Bool)
        store.SetBool(key.key, value != 0);
    else
        store.SetInteger(key.key, value);
}

} // namespace

bool LoadPreferences(SettingsStore& store, SETTINGS* settings, bool* mainMonitorOnly) {
    const bool versionKnown =
        store.HasKey("version") && store.StringForKey("version") == kPreferencesVersion;
    for (const PreferenceKey& key : kPreferenceKeys) {
        const int64_t value = key.type == PreferenceKey::Type::Bool ? store.BoolForKey(key.key)
                                                                    : store.IntegerForKey(key.key);
        Assign(key.key, value, settings, mainMonitorOnly);
    }
    if (versionKnown)
        return true;
    store.SetString("version", kPreferencesVersion);
    for (const PreferenceKey& key : kPreferenceKeys) {
        Put(store, key, key.defaultValue);
        Assign(key.key, key.defaultValue, settings, mainMonitorOnly);
    }
    return store.Synchronize();
}

void WritePreferences(SettingsStore& store, const SETTINGS& settings, bool mainMonitorOnly) {
    for (const PreferenceKey& key : kPreferenceKeys)
        Put(store, key, Field(key.key, settings, mainMonitorOnly));
}

bool SavePreferences(SettingsStore& store, const SETTINGS& settings, bool mainMonitorOnly) {
    // Saved choices must survive the next load: without the current version they would be
    // reset (a store saved without being loaded first, or one whose reset was never written).
    if (store.StringForKey("version") != kPreferencesVersion)
        store.SetString("version", kPreferencesVersion);
    WritePreferences(store, settings, mainMonitorOnly);
    return store.Synchronize();
}
