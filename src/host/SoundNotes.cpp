#include "host/SoundNotes.h"

#include "host/HackXml.h"
#include "host/TuneTable.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdlib>
#include <sys/stat.h>

namespace {

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

bool Exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

} // namespace

void QuietenSoundLibraries() {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    snd_lib_error_set_handler(QuietAlsa);
}

bool SoundOutputAvailable() {
    if (Exists("/dev/snd"))
        return true;
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime && *runtime ? runtime : "";
    return !dir.empty() && (Exists(dir + "/pulse/native") || Exists(dir + "/pipewire-0"));
}

std::string SoundNotes(const SETTINGS& settings, bool tuneAsked, const std::string& dataDir,
                       bool outputAvailable, const std::string& soundFont) {
    std::string notes;
    if ((settings.WANTSOUND || settings.PLAYMUSIC) && !outputAvailable)
        notes += "tinselgrove: no sound card or sound server found: sound effects and carols "
                 "stay silent (a sound server comes with the pipewire-pulse or pulseaudio "
                 "package)\n";
    if (settings.PLAYMUSIC && !Exists(soundFont))
        notes += "tinselgrove: carols cannot play: no General MIDI SoundFont at " + soundFont +
                 " (install the fluid-soundfont-gm package)\n";
    const int tune = settings.SelectedTune;
    if ((settings.PLAYMUSIC || tuneAsked) && tune >= 0 && tune < kTuneCount &&
        !TuneFileInstalled(dataDir, tune)) {
        std::string dir = dataDir;
        if (dir.empty() || dir.back() != '/')
            dir += '/';
        notes += "tinselgrove: the carol \"" + std::string(TuneNames[tune]) +
                 "\" is not installed: put its MIDI file " + MusicFiles[tune] + " into " + dir +
                 "\n";
    }
    return notes;
}
