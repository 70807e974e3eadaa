/*
 * Shares host-side run control: a stop flag set by SIGTERM, SIGINT or RequestStop, the pacing of
 * ticks on the monotonic clock, and the assembly of each view's environment. TickPacer::Wait asks
 * NextTick for the next due time, sleeps until then or until a stop, and reports whether the loop
 * should go on. When the loop ends, ExitBySignalIfStopped re-raises the signal that caused the
 * stop.
 */
#include "host/HostLoop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

// sig_atomic_t and volatile let the handler's writes be read safely from the main loop.
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int sig) {
    g_stop = 1;
    g_stopSignal = sig;
}

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace

void InstallStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a sleeping tick wakes up at once
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// Leaves g_stopSignal unset, so ExitBySignalIfStopped returns normally after a stop requested this
// way.
void RequestStop() {
    g_stop = 1;
}
bool StopRequested() {
    return g_stop != 0;
}

void ExitBySignalIfStopped() {
    const int sig = g_stopSignal;
    if (sig == 0)
        return;
    // Flushes stdio first, because ending by the default action skips exit-time flushing.
    std::fflush(nullptr);
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    // Restores the default action so the raise ends the process instead of re-entering the
    // handler, and unblocks the signal in case it is masked; the parent then sees death by that
    // signal.
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

double TickPeriod(const SETTINGS& settings) {
    const int fps = settings.MaxFps;
    // For example, MaxFps 20 gives 0.05 s, while 0 or 61 falls back to the default interval.
    if (fps < 1 || fps > 60)
        return TinselgroveView::kAnimationInterval;
    return 1.0 / fps;
}

double NextTick(double now, double lastTick, double scheduled, double period,
                std::optional<double> frameDelay) {
    if (frameDelay) {
        // A little over the frame clock's smallest step, so that rounding never skips a frame.
        const double shortest = std::max(period, FrameClock::kMinStep * 1.05);
        return std::max(now + std::max(*frameDelay, 0.0), lastTick + shortest);
    }
    // Example: scheduled 10.0, period 1/35 and now 10.05, past 10.0286, so the next tick starts
    // from now rather than firing several ticks at once.
    if (now > scheduled + period)
        return now; // a stall: do not tick repeatedly to catch up
    return scheduled;
}

TickPacer::TickPacer(double period, std::optional<double> frameDelay)
    : period_(period), frameDelay_(frameDelay), last_(Now()), next_(last_ + period) {}

bool TickPacer::Wait() {
    double now = Now();
    next_ = NextTick(now, last_, next_, period_, frameDelay_);
    // A loop because nanosleep can return early on a signal; each pass re-reads the clock and
    // checks the stop flag.
    while (!StopRequested() && now < next_) {
        const double wait = next_ - now;
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(wait);
        ts.tv_nsec = static_cast<long>((wait - static_cast<double>(ts.tv_sec)) * 1e9);
        nanosleep(&ts, nullptr); // EINTR from a stop signal ends the wait early
        now = Now();
    }
    last_ = now;
    // Advances the planned schedule for fixed-period pacing; with a frame delay, NextTick
    // recomputes it from the work's end anyway.
    next_ += period_;
    return !StopRequested();
}

ViewEnvironment MakeViewEnvironment(const HostRun& run, ViewSurface* surface, ViewClock* clock,
                                    const DisplayInfo& display, bool onMainDisplay) {
    ViewEnvironment env;
    env.surface = surface;
    env.clock = clock;
    env.display = display;
    env.onMainDisplay = onMainDisplay;
    env.resourceDir = run.dataDir;
    env.makeScene = run.makeScene;
    // Only the main display may play carols, so only its view gets a player.
    if (onMainDisplay && run.makeMusic)
        env.music = run.makeMusic();
    env.seed = run.options.seed;
    env.showFps = run.options.showFps;
    return env;
}
