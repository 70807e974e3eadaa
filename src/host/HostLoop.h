// What every way of running the views shares: the run's inputs, the stop request (signals or
// user input) and the 35 Hz tick pacer.  Main thread only, except that the signal handler
// only sets a flag.
#pragma once

#include "host/CommandLine.h"
#include "host/TinselgroveView.h"

#include <functional>
#include <memory>
#include <string>

// The inputs of one run, prepared by main() before a backend takes over.
struct HostRun {
    RunOptions options;
    ViewPreferences prefs; // stored preferences plus this run's overrides
    std::string dataDir;
    std::function<std::unique_ptr<ViewScene>()> makeScene;
    std::function<std::unique_ptr<ViewMusic>()> makeMusic; // may be empty: no carols
};

// SIGTERM and SIGINT request a stop; a sleeping pacer wakes at once.
void InstallStopSignals();
void RequestStop();
bool StopRequested();
// When a signal asked for the stop: flushes the output and ends the process by that signal
// (its default action).  Returns only when no signal did.
void ExitBySignalIfStopped();

// Waits for the next 1/35 s tick on the monotonic clock.  After a stall longer than a tick the
// schedule restarts from now instead of ticking to catch up.  Returns false when a stop was
// requested while waiting.
class TickPacer {
  public:
    explicit TickPacer(double period = TinselgroveView::kAnimationInterval);
    bool Wait();

  private:
    double period_;
    double next_;
};

// The environment of one view on a given surface.
ViewEnvironment MakeViewEnvironment(const HostRun& run, ViewSurface* surface, ViewClock* clock,
                                    const DisplayInfo& display, bool onMainDisplay);
