// What every way of running the views shares: the run's inputs, the stop request (signals or
// user input) and the 35 Hz tick pacer.  Main thread only, except that the signal handler
// only sets a flag.
#pragma once

#include "host/CommandLine.h"
#include "host/TinselgroveView.h"

#include <functional>
#include <memory>
#include <optional>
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

// The host's tick period for the stored frame rate (MaxFps): 1/35 s unless the user chose
// fewer frames (or more, up to 60); a value outside 1..60 (an old or hand-edited store) means 35.
double TickPeriod(const SETTINGS& settings);

// When the tick after `lastTick` is due, `now` being the end of that tick's work (seconds on
// the monotonic clock).  With a fixed period the ticks keep their schedule (`scheduled` is the
// one planned), except after a stall longer than a period, when the schedule restarts from
// now.  With a frame delay (XScreenSaver's -delay, in seconds) the pause follows each frame's
// work, as the hacks do; the period is then only the shortest gap, and never shorter than the
// smallest step the frame clock accepts, so that no tick is wasted.
double NextTick(double now, double lastTick, double scheduled, double period,
                std::optional<double> frameDelay);

// Waits for the next tick on the monotonic clock (see NextTick).  Returns false when a stop
// was requested while waiting.
class TickPacer {
  public:
    explicit TickPacer(double period = TinselgroveView::kAnimationInterval,
                       std::optional<double> frameDelay = std::nullopt);
    bool Wait();

  private:
    double period_;
    std::optional<double> frameDelay_;
    double last_;
    double next_;
};

// The environment of one view on a given surface.
ViewEnvironment MakeViewEnvironment(const HostRun& run, ViewSurface* surface, ViewClock* clock,
                                    const DisplayInfo& display, bool onMainDisplay);
