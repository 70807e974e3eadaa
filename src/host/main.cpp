// tinselgrove: the screensaver host.  Reads the command line and the stored preferences,
// applies this run's overrides in memory only, finds the resource folder and hands over to the
// backend for the mode: SDL screens, an XScreenSaver window, or headless EGL.
#include "host/CarolPlayer.h"
#include "host/CommandLine.h"
#include "host/DataDir.h"
#include "host/FluidMidi.h"
#include "host/HostLoop.h"
#include "host/Register.h"
#include "host/SettingsStore.h"
#include "host/SoundNotes.h"
#include "host/SsMainScene.h"
#include "host/ViewReport.h"
#include "host/platform/Backends.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#ifndef TG_VERSION
#define TG_VERSION "1.0.0"
#endif

namespace {

// The dialog is a program of its own (GTK stays out of the screensaver's memory): this process
// becomes it.  Returns only when it cannot be run.
int RunConfig(const std::string& resourceDir) {
    std::string tried;
    for (const std::string& path : ConfigProgramCandidatesForProcess()) {
        if (access(path.c_str(), X_OK) == 0) {
            if (resourceDir.empty())
                execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            else
                execl(path.c_str(), path.c_str(), "--data", resourceDir.c_str(),
                      static_cast<char*>(nullptr));
            std::fprintf(stderr, "tinselgrove: cannot run the configuration dialog %s: %s\n",
                         path.c_str(), std::strerror(errno));
            return 1;
        }
        tried += (tried.empty() ? "" : ", ") + path;
    }
    std::fprintf(stderr, "tinselgrove: the configuration dialog is not installed (looked for %s)\n",
                 tried.c_str());
    return 1;
}

// For the start-up benchmark: TINSELGROVE_STARTUP_REPORT holds the launch time (seconds since
// the epoch, as bash's $EPOCHREALTIME gives it); once the first frame is drawn the time since
// then and the process's CPU time are printed on standard error.  Without the variable the
// scene is not watched at all.
std::unique_ptr<ViewScene> MakeStartupProbeScene(double launch) {
    auto scene = std::make_unique<SsMainScene>();
    bool reported = false;
    scene->SetFrameHook([launch, reported](const SSMAIN&, bool drawn) mutable {
        if (!drawn || reported)
            return;
        reported = true;
        glFinish();
        timespec now{}, cpu{};
        clock_gettime(CLOCK_REALTIME, &now);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        const double t = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
        const double c = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
        std::fprintf(stderr,
                     "tinselgrove: first frame drawn %.1f ms after launch, %.1f ms of CPU\n",
                     (t - launch) * 1e3, c * 1e3);
    });
    return scene;
}

} // namespace

int main(int argc, char** argv) {
    const ParseResult parsed = ParseCommandLine(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "tinselgrove: %s\n", parsed.error.c_str());
        return 2;
    }
    HostRun run;
    run.options = parsed.options;
    const RunOptions& o = run.options;
    switch (o.mode) {
    case RunMode::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case RunMode::Version:
        std::printf("tinselgrove %s\n", TG_VERSION);
        return 0;
    case RunMode::Config:
        return RunConfig(FindDataDirForProcess(o.dataDir).dir);
    case RunMode::Register:
        return RegisterWithXScreenSaver();
    default:
        break;
    }
    if (!o.display.empty())
        setenv("DISPLAY", o.display.c_str(), 1);

    if (o.mode == RunMode::Root || o.mode == RunMode::WindowId) {
        // XScreenSaver passes every choice of its settings app that differs from the hack's
        // defaults: the key file of --config has no say here, and is never touched.
        run.prefs = HackDefaultPreferences();
    } else if (o.mode == RunMode::Snapshot || o.mode == RunMode::Frames) {
        // Headless runs take the stored choices but leave the user's file as it is.
        const SettingsStore store = SettingsStore::ReadOnly();
        ReadPreferences(store, &run.prefs.settings, &run.prefs.MainMonitorOnly);
    } else {
        SettingsStore store;
        LoadPreferences(store, &run.prefs.settings, &run.prefs.MainMonitorOnly);
    } // the store is closed before the run: overrides below never reach it
    for (const auto& [option, value] : o.overrides)
        ApplyOption(*option, value, run.prefs);

    const DataDirChoice data = FindDataDirForProcess(o.dataDir);
    run.dataDir = data.dir;
    if (!IsDataDir(data.dir)) {
        std::string tried;
        for (const std::string& t : data.tried)
            tried += (tried.empty() ? "" : ", ") + t;
        std::fprintf(stderr,
                     "tinselgrove: the data folder %s does not exist or is not a folder "
                     "(looked in: %s); give another with --data DIR\n",
                     data.dir.c_str(), tried.c_str());
        return 1;
    }
    run.makeScene = [] { return std::make_unique<SsMainScene>(); };
    if (const char* launch = std::getenv("TINSELGROVE_STARTUP_REPORT"))
        run.makeScene = [t = std::atof(launch)]() -> std::unique_ptr<ViewScene> {
            return MakeStartupProbeScene(t);
        };
    if (std::getenv("TINSELGROVE_VIEW_REPORT")) // the contact sheet's list of views
        run.makeScene = [] { return MakeViewReportScene(); };
    run.makeMusic = [] { return std::make_unique<CarolPlayer>(); };

    if (o.mode != RunMode::Snapshot && o.mode != RunMode::Frames) {
        // Said once, here, instead of the sound libraries' many lines on every start.
        QuietenSoundLibraries();
        bool tuneAsked = false;
        for (const auto& [option, value] : o.overrides)
            tuneAsked = tuneAsked || std::string(option->key) == "SelectedTune";
        std::fputs(SoundNotes(run.prefs.settings, tuneAsked, run.dataDir, SoundOutputAvailable(),
                              kDefaultSoundFont)
                       .c_str(),
                   stderr);
    }

    InstallStopSignals();
    int status = 0;
    switch (o.mode) {
    case RunMode::Snapshot:
    case RunMode::Frames:
        status = RunHeadless(run);
        break;
    case RunMode::Root:
    case RunMode::WindowId:
        status = RunInXWindow(run);
        break;
    default:
        status = RunOnScreens(run);
        break;
    }
    // Everything is released by now; a run ended by a signal dies by it, as XScreenSaver
    // expects of its hacks ("exited normally with SIGTERM").
    ExitBySignalIfStopped();
    return status;
}
