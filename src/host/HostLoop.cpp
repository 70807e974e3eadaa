#include "host/HostLoop.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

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
    std::fflush(nullptr);
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

TickPacer::TickPacer(double period) : period_(period), next_(Now() + period) {}

bool TickPacer::Wait() {
    double now = Now();
    if (now > next_ + period_)
        next_ = now; // a stall: do not tick repeatedly to catch up
    while (!StopRequested() && now < next_) {
        const double wait = next_ - now;
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(wait);
        ts.tv_nsec = static_cast<long>((wait - static_cast<double>(ts.tv_sec)) * 1e9);
        nanosleep(&ts, nullptr); // EINTR from a stop signal ends the wait early
        now = Now();
    }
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
