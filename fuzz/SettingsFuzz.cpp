// The preference store on arbitrary store files: load with the version rule, save, reload.
#include "FuzzSupport.h"

#include "host/SettingsStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        fs::path p = fs::temp_directory_path() / ("tgfuzz-settings-" + std::to_string(getpid()));
        fs::create_directories(p);
        return p;
    }();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        fs::remove_all(entry.path(), ec);
    const std::string path = (dir / "store.ini").string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    SETTINGS settings;
    bool mainOnly = false;
    {
        SettingsStore store = SettingsStore::AtPath(path);
        LoadPreferences(store, &settings, &mainOnly);
        SavePreferences(store, settings, mainOnly);
    }
    // What was saved must load back unchanged.
    SETTINGS again;
    bool mainOnlyAgain = !mainOnly;
    SettingsStore store = SettingsStore::AtPath(path);
    LoadPreferences(store, &again, &mainOnlyAgain);
    if (again.NUM_SNOW != settings.NUM_SNOW || again.TRAILLENGTH != settings.TRAILLENGTH ||
        again.WANTTRAIL != settings.WANTTRAIL || again.WANTSNOW != settings.WANTSNOW ||
        again.BGTYPE != settings.BGTYPE || again.WANTSOUND != settings.WANTSOUND ||
        again.PLAYMUSIC != settings.PLAYMUSIC || again.SelectedTune != settings.SelectedTune ||
        mainOnlyAgain != mainOnly)
        std::abort();
    return 0;
}
