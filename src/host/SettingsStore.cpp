#include "host/SettingsStore.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const PreferenceKey kPreferenceKeys[kPreferenceKeyCount] = {
    {"MainMonitorOnly", PreferenceKey::Type::Bool, 0, 0, 1},
    {"NumSnow", PreferenceKey::Type::Integer, 3000, 0, 100000},
    {"TrailLength", PreferenceKey::Type::Integer, 20, 0, 1000}, // an absent key reads 0
    {"BGType", PreferenceKey::Type::Integer, 1, 0, 1},
    {"SelectedTune", PreferenceKey::Type::Integer, 58, 0, 58},
    {"PlayMusic", PreferenceKey::Type::Bool, 0, 0, 1},
    {"WantSound", PreferenceKey::Type::Bool, 1, 0, 1},
    {"WantSnow", PreferenceKey::Type::Bool, 1, 0, 1},
    {"WantTrail", PreferenceKey::Type::Bool, 1, 0, 1},
    {"MaxFps", PreferenceKey::Type::Integer, 35, 0, 60}, // 0 (absent) means the default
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

// Writes `length` bytes to a new file beside `path`, flushes it to the disk, renames it over
// `path` and flushes the folder, so that a save cut off at any point (the process killed, the
// machine stopped) leaves the old file or the new one, never a part of either.  On failure
// the old file stays, `error` says why, and no temporary file is left.
bool ReplaceFile(const std::string& path, const char* data, size_t length, std::string* error) {
    std::string temporary = path + ".XXXXXX";
    const int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = g_strerror(errno);
        return false;
    }
    int failure = 0; // the first errno
    for (size_t done = 0; failure == 0 && done < length;) {
        const ssize_t n = write(fd, data + done, length - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            failure = errno;
    }
    if (failure == 0 && fsync(fd) != 0)
        failure = errno;
    if (close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        *error = g_strerror(failure);
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself is kept only once the folder is on the disk; the file is in place
    // already, so a failure here is not the save's.
    OwnedText folder(g_path_get_dirname(path.c_str()));
    const int dir = open(folder.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// First name of the form "<path>.corrupt", "<path>.corrupt.1", ... that is not taken.
std::string AsideName(const std::string& path) {
    std::string name = path + ".corrupt";
    for (int n = 1; g_file_test(name.c_str(), G_FILE_TEST_EXISTS) && n < 1000; ++n)
        name = path + ".corrupt." + std::to_string(n);
    return name;
}

// The text in quotes with backslash escapes for quotes, backslashes and every byte that is not
// printable ASCII, cut after 60 characters.
std::string Escaped(const std::string& text) {
    std::string out = "\"";
    size_t shown = 0;
    for (const char c : text) {
        if (++shown > 60) {
            out += "...";
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out + "\"";
}

} // namespace

std::string DescribeBadLine(const std::string& content) {
    size_t start = 0;
    for (int number = 1; start < content.size(); ++number) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        bool good = first == std::string::npos || line[first] == '#';
        if (!good && line[first] == '[')
            good = line.find(']', first) != std::string::npos;
        else if (!good)
            good = line.find('=') != std::string::npos && line.find('=') > first;
        if (good && !g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr))
            good = false;
        if (!good)
            return "line " + std::to_string(number) + ": " + Escaped(line);
    }
    return "";
}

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

SettingsStore::SettingsStore(const std::string& module) : SettingsStore(PathFor(module), false) {}

SettingsStore SettingsStore::AtPath(const std::string& path) {
    return SettingsStore(path, false);
}

SettingsStore SettingsStore::ReadOnly(const std::string& module) {
    return SettingsStore(PathFor(module), true);
}

SettingsStore::SettingsStore(std::string path, bool readOnly)
    : path_(std::move(path)), leaveAlone_(readOnly), file_(std::make_unique<KeyFile>()) {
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
    // GLib's message quotes the offending line as it is, control bytes and all: say where it
    // is and show it escaped instead.
    std::string why;
    gchar* content = nullptr;
    gsize length = 0;
    if (g_file_get_contents(path_.c_str(), &content, &length, nullptr)) {
        why = DescribeBadLine(std::string(content, length));
        g_free(content);
    }
    if (why.empty())
        why = Escaped(error->message);
    const std::string aside = AsideName(path_);
    if (leaveAlone_) {
        std::fprintf(stderr, "tinselgrove: preferences \"%s\" are damaged (%s); using defaults\n",
                     path_.c_str(), why.c_str());
    } else if (g_rename(path_.c_str(), aside.c_str()) == 0) {
        movedAside_ = aside;
        std::fprintf(stderr,
                     "tinselgrove: preferences \"%s\" are damaged (%s); kept as \"%s\", "
                     "using defaults\n",
                     path_.c_str(), why.c_str(), aside.c_str());
    } else {
        std::fprintf(stderr,
                     "tinselgrove: preferences \"%s\" are damaged (%s) and could not be moved "
                     "aside; using defaults\n",
                     path_.c_str(), why.c_str());
    }
    if (movedAside_.empty())
        readOnly_ = true; // kept in place: a reset must not replace it
}

std::string SettingsStore::RawValue(const char* key) const {
    OwnedText value(g_key_file_get_value(file_->keys.get(), kGroup, key, nullptr));
    return value ? std::string(value.get()) : std::string();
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
    if (leaveAlone_)
        return false; // a run that only reads: said by whoever opened it so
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
    std::string error;
    if (!ReplaceFile(path_, data.get(), length, &error)) {
        std::fprintf(stderr, "tinselgrove: cannot save preferences \"%s\": %s\n", path_.c_str(),
                     error.c_str());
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

namespace {

// Reads one key into the record: absent gives NO / 0; a value of the wrong type or out of its
// range gives the default, with one message naming the key.
void ReadKey(const SettingsStore& store, const PreferenceKey& key, SETTINGS* settings,
             bool* mainMonitorOnly) {
    if (!store.HasKey(key.key)) {
        Assign(key.key, 0, settings, mainMonitorOnly);
        return;
    }
    const std::string text = store.RawValue(key.key);
    bool valid = false;
    int64_t value = 0;
    if (key.type == PreferenceKey::Type::Bool) {
        valid = text == "true" || text == "false" || text == "1" || text == "0";
        value = text == "true" || text == "1";
    } else {
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        valid = !text.empty() && errno == 0 && *end == '\0';
        value = v;
        if (std::strcmp(key.key, "BGType") == 0 || std::strcmp(key.key, "SelectedTune") == 0)
            value = static_cast<int32_t>(static_cast<uint32_t>(v)); // low 32 bits
    }
    valid = valid && value >= key.low && value <= key.high;
    if (!valid) {
        const std::string expected = key.type == PreferenceKey::Type::Bool
                                         ? std::string("true or false")
                                         : "a whole number from " + std::to_string(key.low) +
                                               " to " + std::to_string(key.high);
        const std::string fallback = key.type == PreferenceKey::Type::Bool
                                         ? (key.defaultValue ? "true" : "false")
                                         : std::to_string(key.defaultValue);
        std::fprintf(stderr,
                     "tinselgrove: preferences \"%s\": %s is %s, not %s; using the default, "
                     "%s\n",
                     store.path().c_str(), key.key, Escaped(text).c_str(), expected.c_str(),
                     fallback.c_str());
        value = key.defaultValue;
    }
    Assign(key.key, value, settings, mainMonitorOnly);
}

bool VersionKnown(const SettingsStore& store) {
    return store.HasKey("version") && store.StringForKey("version") == kPreferencesVersion;
}

} // namespace

void ReadPreferences(const SettingsStore& store, SETTINGS* settings, bool* mainMonitorOnly) {
    for (const PreferenceKey& key : kPreferenceKeys) {
        if (VersionKnown(store))
            ReadKey(store, key, settings, mainMonitorOnly);
        else
            Assign(key.key, key.defaultValue, settings, mainMonitorOnly);
    }
}

bool LoadPreferences(SettingsStore& store, SETTINGS* settings, bool* mainMonitorOnly) {
    ReadPreferences(store, settings, mainMonitorOnly);
    if (VersionKnown(store))
        return true;
    store.SetString("version", kPreferencesVersion);
    for (const PreferenceKey& key : kPreferenceKeys)
        Put(store, key, key.defaultValue);
    return store.Synchronize();
}

bool SavePreferences(SettingsStore& store, const SETTINGS& settings, bool mainMonitorOnly) {
    // Saved choices must survive the next load: without the current version they would be
    // reset (a store saved without being loaded first, or one whose reset was never written).
    if (store.StringForKey("version") != kPreferencesVersion)
        store.SetString("version", kPreferencesVersion);
    for (const PreferenceKey& key : kPreferenceKeys)
        Put(store, key, Field(key.key, settings, mainMonitorOnly));
    return store.Synchronize();
}
