// One whole frame as the program draws it headless: the view's tick (clear, scene update and
// draw, overlay layers, present) on Mesa's llvmpipe through an EGL pbuffer, with the default
// settings and the baked data, at 1280x720 and 1920x1080, night sky and fog.
//
// Reported: wall time per frame (so "fps" is what this machine sustains), the CPU time of the
// whole process per frame (llvmpipe rasterises on its own threads), that of the main thread
// alone (scene, driver and binning) and the allocations the program's own code made on the
// main thread per frame, which must be 0.
#include "AllocCounter.h"
#include "host/SsMainScene.h"
#include "host/TinselgroveView.h"
#include "host/platform/EglContext.h"
#include "host/platform/PbufferSurface.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

class FixedClock final : public ViewClock {
  public:
    double Monotonic() override { return now; }
    double WallSeconds() override { return 1.0; }
    double now = 0.0;
};

double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool HasBakedData() {
    struct stat st;
    return stat(TG_BAKED_DATA_DIR "/c.qpk", &st) == 0 &&
           stat(TG_BAKED_DATA_DIR "/quillon.trinketry", &st) == 0;
}

// Arguments: width, height, background (0 fog, 1 night sky).
void BM_Frame(benchmark::State& state) {
    if (!HasBakedData()) {
        state.SkipWithError("no baked data in " TG_BAKED_DATA_DIR);
        return;
    }
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    EglContext egl;
    if (!egl.Create(w, h)) {
        state.SkipWithError(("no headless OpenGL: " + egl.error()).c_str());
        return;
    }
    PbufferSurface surface(egl);
    FixedClock clock;
    ViewPreferences prefs; // the defaults, as a fresh install has them
    prefs.settings.BGTYPE = static_cast<int32_t>(state.range(2));
    prefs.settings.WANTSOUND = false; // nobody hears a benchmark; sound costs no drawing
    prefs.settings.PLAYMUSIC = false;
    ViewEnvironment env;
    env.surface = &surface;
    env.clock = &clock;
    env.display = DisplayInfo{0, 0, 0, w, h, "headless"};
    env.resourceDir = TG_BAKED_DATA_DIR;
    env.makeScene = [] { return std::make_unique<SsMainScene>(); };
    env.seed = 1;
    TinselgroveView view(w, h, false, prefs, std::move(env));
    view.startAnimation();

    const double dt = TinselgroveView::kAnimationInterval;
    // Set-up, the driver's shader compiles and the 14 s intro stay out of the timing (a
    // screensaver runs for hours); they run on a tiny viewport to keep the benchmark short.
    // TG_FRAME_BENCH_FROM sets where in the film timing starts (seconds; 0 times the intro).
    int from = 15;
    if (const char* text = std::getenv("TG_FRAME_BENCH_FROM"))
        from = std::clamp(static_cast<int>(std::strtol(text, nullptr, 10)), 0, 3600);
    view.setFrameSize(64, 36);
    for (int i = 0; i < 35 * from; ++i)
        view.animateFixedStep(dt);
    view.setFrameSize(w, h);
    for (int i = 0; i < 10; ++i)
        view.animateFixedStep(dt);
    if (!view.sceneReady()) {
        state.SkipWithError("the scene could not be set up");
        return;
    }

    // TG_FRAME_BENCH_STRIDE k > 1: each timed frame is the last of k steps, the others stepped
    // but not drawn, so that a few frames sample every view of a long stretch of the film (the
    // counters then include those steps).
    int stride = 1;
    if (const char* text = std::getenv("TG_FRAME_BENCH_STRIDE"))
        stride = std::clamp(static_cast<int>(std::strtol(text, nullptr, 10)), 1, 35 * 60);
    size_t allocations = 0;
    // Under `valgrind --tool=callgrind --instr-atstart=no` only the timed frames are counted,
    // on every thread: instruction counts repeat where CPU time on a shared machine does not.
    CALLGRIND_START_INSTRUMENTATION;
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        alloccount::Scope scope;
        for (int k = 1; k < stride; ++k)
            view.animateFixedStep(dt, false);
        view.animateFixedStep(dt);
        allocations += scope.allocations();
    }
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double mainThread = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0;
    CALLGRIND_STOP_INSTRUMENTATION;
    view.stopAnimation();

    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = frames > 0 ? cpu / frames * 1e3 : 0.0;
    state.counters["main_ms"] = frames > 0 ? mainThread / frames * 1e3 : 0.0;
    state.counters["allocs"] = static_cast<double>(allocations);
    state.SetLabel(std::string(state.range(2) ? "night sky" : "fog"));
}
} // namespace

// TG_FRAME_BENCH_FRAMES sets the timed frames per case (default 350, 10 s of scene time:
// several camera views); fewer keep a callgrind run short, and TG_FRAME_BENCH_STRIDE spreads
// them over the film.
int main(int argc, char** argv) {
    long frames = 350;
    if (const char* text = std::getenv("TG_FRAME_BENCH_FRAMES"))
        frames = std::max(1L, std::strtol(text, nullptr, 10));
    benchmark::RegisterBenchmark("BM_Frame", BM_Frame)
        ->ArgNames({"w", "h", "sky"})
        ->Args({1280, 720, 1})
        ->Args({1280, 720, 0})
        ->Args({1920, 1080, 1})
        ->Args({1920, 1080, 0})
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Iterations(frames)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
