// EGL backend: renders with no display into a pbuffer and writes PNG files.  The scene steps
// exactly 1/35 s per frame whatever the machine's speed, so a seed repeats a run exactly.
#include "host/HostLoop.h"
#include "host/PngWriter.h"
#include "host/platform/Backends.h"
#include "host/platform/EglContext.h"
#include "host/platform/PbufferSurface.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace {

// Scene time advances by whole ticks; the wall clock (for the seed) is the real one.
class StepClock final : public ViewClock {
  public:
    double Monotonic() override { return static_cast<double>(ticks_) * step_; }
    double WallSeconds() override { return static_cast<double>(std::time(nullptr)); }
    void Advance() { ++ticks_; }

  private:
    long long ticks_ = 0;
    const double step_ = TinselgroveView::kAnimationInterval;
};

bool MakeDirs(const std::string& dir, std::string& error) {
    std::string path;
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!path.empty() && mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
                error = "cannot create " + path + ": " + std::strerror(errno);
                return false;
            }
        }
        if (i < dir.size())
            path += dir[i];
    }
    return true;
}

} // namespace

int RunHeadless(HostRun& run) {
    const RunOptions& o = run.options;
    const int w = o.width > 0 ? o.width : 640;
    const int h = o.height > 0 ? o.height : 480;
    // Nobody hears a headless run, and leaving sound out keeps the random sequence the same.
    run.prefs.settings.WANTSOUND = false;
    run.prefs.settings.PLAYMUSIC = false;

    EglContext egl;
    if (!egl.Create(w, h)) {
        std::fprintf(stderr, "tinselgrove: headless OpenGL is not available: %s\n",
                     egl.error().c_str());
        return 1;
    }
    std::string error;
    if (o.mode == RunMode::Frames && !MakeDirs(o.outDir, error)) {
        std::fprintf(stderr, "tinselgrove: %s\n", error.c_str());
        return 1;
    }

    PbufferSurface surface(egl);
    StepClock clock;
    DisplayInfo display{0, 0, 0, w, h, "headless"};
    HostRun quiet = run;
    quiet.makeMusic = nullptr;
    TinselgroveView view(w, h, false, run.prefs,
                         MakeViewEnvironment(quiet, &surface, &clock, display, true));
    view.startAnimation();

    const int frames = o.mode == RunMode::Frames
                           ? o.frameCount
                           : std::max(1, static_cast<int>(std::lround(o.atSeconds * 35.0)));
    int written = 0;
    for (int i = 0; i < frames && !StopRequested(); ++i) {
        clock.Advance();
        // A snapshot draws only its own frame: the frames before it are stepped unseen.
        const bool seen = o.mode == RunMode::Frames || i == frames - 1;
        view.animateFixedStep(TinselgroveView::kAnimationInterval, seen);
        std::string path;
        if (o.mode == RunMode::Frames) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05d.png", i);
            path = o.outDir + name;
        } else if (i == frames - 1) {
            path = o.snapshotPath;
        }
        if (path.empty())
            continue;
        if (!WritePng(path, w, h, ReadFramebufferRgb(w, h), error)) {
            std::fprintf(stderr, "tinselgrove: %s\n", error.c_str());
            return 1;
        }
        ++written;
    }
    view.stopAnimation();
    // The pictures show what the view shows; a scene that could not be set up is a failure,
    // and its cleared pictures are not announced as a result.
    if (!view.sceneReady())
        return 1;
    if (o.mode == RunMode::Frames)
        std::printf("tinselgrove: wrote %d frame(s) to %s\n", written, o.outDir.c_str());
    else if (written)
        std::printf("tinselgrove: wrote %s\n", o.snapshotPath.c_str());
    return 0;
}
