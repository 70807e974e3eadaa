// SDL2 backend: displays, windows, one OpenGL context per window, input events.
#include "host/HostLoop.h"
#include "host/platform/Backends.h"
#include "host/platform/GlxProbe.h"
#include "host/platform/ScreenGamma.h"
#include "host/platform/SessionBus.h"
#include "host/platform/WaylandSeat.h"

#include "diag/Diag.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct ContextDeleter {
    void operator()(void* c) const { SDL_GL_DeleteContext(c); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using ContextPtr = std::unique_ptr<void, ContextDeleter>;

// Video for the run; quits SDL when the last user goes.
struct SdlVideo {
    bool ok = false;
    SdlVideo() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // SIGTERM/SIGINT are ours
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // One full-screen window per display: creating the next must not minimise the last.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        KeepSessionBusFromAutolaunching();
        ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    ~SdlVideo() {
        if (ok)
            SDL_Quit();
    }
};

class SdlWindowSurface final : public ViewSurface {
  public:
    // Requests the pixel format: double-buffered, colour and depth of at least 16 bits.
    static std::unique_ptr<SdlWindowSurface> Create(const char* title, int x, int y, int w, int h,
                                                    Uint32 flags, std::string& error) {
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        auto s = std::unique_ptr<SdlWindowSurface>(new SdlWindowSurface);
        s->window_.reset(SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_OPENGL));
        if (!s->window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return nullptr;
        }
        s->context_.reset(SDL_GL_CreateContext(s->window_.get()));
        if (!s->context_) {
            error = std::string("cannot create an OpenGL context: ") + SDL_GetError();
            return nullptr;
        }
        return s;
    }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_.get(), context_.get()) == 0; }
    void Present() override { SDL_GL_SwapWindow(window_.get()); }
    bool SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
    void Size(int& w, int& h) const override { SDL_GL_GetDrawableSize(window_.get(), &w, &h); }
    Uint32 id() const { return SDL_GetWindowID(window_.get()); }

  private:
    SdlWindowSurface() = default;
    WindowPtr window_; // destroyed last
    ContextPtr context_;
};

struct Screen {
    std::unique_ptr<SdlWindowSurface> surface;
    std::unique_ptr<TinselgroveView> view;
};

// Ends the run on the kinds of input a screensaver ends on.
class InputWatch {
  public:
    explicit InputWatch(bool fullScreen) : fullScreen_(fullScreen) {}
    // True when the event ends the run.
    bool Ends(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            return true;
        case SDL_WINDOWEVENT:
            return e.window.event == SDL_WINDOWEVENT_CLOSE;
        case SDL_KEYDOWN:
            return fullScreen_ || e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_q;
        case SDL_MOUSEBUTTONDOWN:
            return fullScreen_;
        case SDL_MOUSEMOTION: {
            if (!fullScreen_)
                return false;
            // The first position is where the pointer rested; a few pixels of jitter or the
            // pointer arriving in a new window do not end the run.
            if (!anchored_) {
                anchored_ = true;
                ax_ = e.motion.x;
                ay_ = e.motion.y;
                return false;
            }
            const double d = std::hypot(e.motion.x - ax_, e.motion.y - ay_);
            return d > kMotionSlack;
        }
        default:
            return false;
        }
    }

  private:
    static constexpr double kMotionSlack = 8.0; // pixels
    bool fullScreen_;
    bool anchored_ = false;
    int ax_ = 0, ay_ = 0;
};

void ShowMessageBox(const char* text, const char* caption) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", text ? text : "",
                                 nullptr) != 0)
        std::fprintf(stderr, "tinselgrove: %s: %s\n", caption ? caption : "", text ? text : "");
}

} // namespace

int RunOnScreens(HostRun& run) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (!(x11 && *x11) && !(wayland && *wayland) && !(chosen && *chosen)) {
        std::fprintf(stderr, "tinselgrove: cannot open display: neither DISPLAY nor "
                             "WAYLAND_DISPLAY is set; try --snapshot FILE.png\n");
        return 1;
    }
    if (SdlMayUseWayland(std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"))) {
        SDL_version v{};
        SDL_GetVersion(&v);
        const std::string problem = WaylandStartProblem(ProbeWaylandSeat(), v.major, v.minor);
        if (!problem.empty()) {
            std::fprintf(stderr, "tinselgrove: %s\n", problem.c_str());
            return 1;
        }
    }
    // Where the X server has no GLX, SDL's windows draw through EGL as well.
    if (x11 && *x11 && !(wayland && *wayland) && !DisplayNameHasGlx(x11))
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SdlVideo video;
    if (!video.ok) {
        std::fprintf(stderr, "tinselgrove: cannot open display (%s); try --snapshot FILE.png\n",
                     SDL_GetError());
        return 1;
    }
    // SDL falls back to drivers that show nothing; a screensaver nobody sees only burns power.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr,
                     "tinselgrove: cannot open display (only SDL's \"%s\" driver is "
                     "available); try --snapshot FILE.png\n",
                     driver);
        return 1;
    }
    const MessageSink oldSink = SetMessageSink(ShowMessageBox);
    struct RestoreSink {
        const MessageSink& old;
        ~RestoreSink() { SetMessageSink(old); }
    } restoreSink{oldSink};

    const RunOptions& o = run.options;
    const bool fullScreen = o.mode == RunMode::FullScreen;
    const bool preview = o.mode == RunMode::Preview;
    SystemClock clock;
    std::vector<Screen> screens;
    std::string error;

    // Taking the screens over and giving them back, the full-screen run fades the whole display
    // to black and back, as a screen saver does; a window or the preview leave it alone.
    std::unique_ptr<ScreenGamma> gamma = fullScreen ? ScreenGamma::Open() : nullptr;
    if (gamma)
        gamma->FadeTo(0.0, kGammaFadeSeconds);

    if (fullScreen) {
        const int count = SDL_GetNumVideoDisplays();
        if (count < 1)
            error = std::string("the display reports no screens: ") + SDL_GetError();
        for (int i = 0; i < count; ++i) {
            SDL_Rect b{};
            SDL_GetDisplayBounds(i, &b);
            DisplayInfo d{i,   b.x, b.y,
                          b.w, b.h, SDL_GetDisplayName(i) ? SDL_GetDisplayName(i) : ""};
            Screen s;
            s.surface = SdlWindowSurface::Create(
                "Tinselgrove", SDL_WINDOWPOS_UNDEFINED_DISPLAY(i),
                SDL_WINDOWPOS_UNDEFINED_DISPLAY(i), b.w, b.h,
                SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS, error);
            if (!s.surface)
                break;
            int w = 0, h = 0;
            s.surface->Size(w, h);
            // SDL lists the primary display first: it is the main display.
            s.view = std::make_unique<TinselgroveView>(
                w, h, false, run.prefs,
                MakeViewEnvironment(run, s.surface.get(), &clock, d, i == 0));
            screens.push_back(std::move(s));
        }
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        const int w = o.width > 0 ? o.width : preview ? 320 : 800;
        const int h = o.height > 0 ? o.height : preview ? 240 : 600;
        Screen s;
        s.surface = SdlWindowSurface::Create(
            preview ? "Tinselgrove preview" : "Tinselgrove", SDL_WINDOWPOS_CENTERED,
            SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI, error);
        if (s.surface) {
            int dw = 0, dh = 0;
            s.surface->Size(dw, dh);
            DisplayInfo d{0, 0, 0, dw, dh, "window"};
            s.view = std::make_unique<TinselgroveView>(
                dw, dh, preview, run.prefs,
                MakeViewEnvironment(run, s.surface.get(), &clock, d, true));
            screens.push_back(std::move(s));
        }
    }
    if (screens.empty()) {
        std::fprintf(stderr, "tinselgrove: %s\n", error.c_str());
        return 1;
    }
    if (!error.empty())
        std::fprintf(stderr, "tinselgrove: %s (continuing with %zu display(s))\n", error.c_str(),
                     screens.size());

    for (Screen& s : screens)
        s.view->startAnimation();

    InputWatch input(fullScreen);
    TickPacer pacer(TickPeriod(run.prefs.settings), o.frameDelay);
    using FadeClock = std::chrono::steady_clock;
    FadeClock::time_point fadeInStart{}; // set once the first frames are shown
    bool running = true;
    int status = 0;
    while (running && !StopRequested()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (input.Ends(e))
                running = false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                for (Screen& s : screens)
                    if (s.surface->id() == e.window.windowID) {
                        int w = 0, h = 0;
                        s.surface->Size(w, h);
                        s.view->setFrameSize(w, h);
                    }
            }
        }
        if (!running)
            break;
        for (Screen& s : screens) {
            if (s.view->isAnimating())
                s.view->animateOneFrame();
            // A scene that cannot be set up would leave an empty window up: the reason is on
            // standard error, and the run ends as a failure.
            if (s.view->initialized && !s.view->sceneReady() && s.view->ThisScreenIsOn) {
                running = false;
                status = 1;
            }
        }
        if (gamma && gamma->level() < 1.0) {
            const FadeClock::time_point now = FadeClock::now();
            if (fadeInStart == FadeClock::time_point{})
                fadeInStart = now;
            gamma->SetLevel(std::chrono::duration<double>(now - fadeInStart).count() /
                            kGammaFadeSeconds);
        }
        pacer.Wait();
    }

    // Ended by the user: to black while the scene still shows, then back to the desktop.  A
    // signal asks for a prompt end: the ramps go straight back.
    const bool fadeOut = gamma && !StopRequested();
    if (fadeOut)
        gamma->FadeTo(0.0, kGammaFadeSeconds);

    // Stop every view, then destroy each before its window and context.
    for (Screen& s : screens)
        s.view->stopAnimation();
    for (Screen& s : screens) {
        s.view.reset();
        s.surface.reset();
    }
    if (fadeOut) {
        SDL_PumpEvents(); // the windows leave the screen before it lights up again
        gamma->FadeTo(1.0, kGammaFadeSeconds);
    }
    return status;
}
