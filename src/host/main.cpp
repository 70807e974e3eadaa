// tinselgrove: the screensaver host.  Reads the command line and the stored preferences,
// applies this run's overrides in memory only, finds the resource folder and hands over to the
// backend for the mode: SDL screens, an XScreenSaver window, or headless EGL.
#include "host/CarolPlayer.h"
#include "host/CommandLine.h"
#include "host/DataDir.h"
#include "host/HostLoop.h"
#include "host/SettingsStore.h"
#include "host/SsMainScene.h"
#include "host/platform/Backends.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef TG_HAVE_CONFIG_DIALOG
#include "host/config/ConfigDialog.h"
#endif

#ifndef TG_VERSION
#define TG_VERSION "1.0.0"
#endif

namespace {

int RunConfig(const std::string& resourceDir) {
#ifdef TG_HAVE_CONFIG_DIALOG
    return RunConfigDialog(resourceDir);
#else
    (void)resourceDir;
    std::fprintf(stderr, "tinselgrove: the configuration dialog is not available in this build\n");
    return 1;
#endif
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
    default:
        break;
    }
    if (!o.display.empty())
        setenv("DISPLAY", o.display.c_str(), 1);

    {
        SettingsStore store;
        LoadPreferences(store, &run.prefs.settings, &run.prefs.MainMonitorOnly);
    } // the store is closed before the run: overrides below never reach it
    for (const auto& [option, value] : o.overrides)
        ApplyOption(*option, value, run.prefs);

    const DataDirChoice data = FindDataDirForProcess(o.dataDir);
    run.dataDir = data.dir;
    run.makeScene = [] { return std::make_unique<SsMainScene>(); };
    run.makeMusic = [] { return std::make_unique<CarolPlayer>(); };

    InstallStopSignals();
    switch (o.mode) {
    case RunMode::Snapshot:
    case RunMode::Frames:
        return RunHeadless(run);
    case RunMode::Root:
    case RunMode::WindowId:
        return RunInXWindow(run);
    default:
        return RunOnScreens(run);
    }
}
