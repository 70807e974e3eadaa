// GLX backend: draws into a window that another X client made (XScreenSaver's --window-id and
// --root).  The window's own visual is used, so no window of ours is ever created.
#include "host/HostLoop.h"
#include "host/platform/Backends.h"
#include "host/platform/EglWindowSurface.h"
#include "host/platform/XMainDisplay.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// X errors are asynchronous; the only one expected is the window going away.
bool g_xError = false;
// Installed process-wide by RunInXWindow. Returning 0 lets Xlib carry on, and the flag stops the
// draw loop and makes MakeCurrent fail.
int OnXError(Display*, XErrorEvent*) {
    g_xError = true;
    return 0;
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct XFreer {
    void operator()(void* p) const { XFree(p); }
};

class GlxWindowSurface final : public ViewSurface {
  public:
    static std::unique_ptr<GlxWindowSurface> Create(Display* dpy, Window win, std::string& error) {
        XWindowAttributes wa{};
        // A zero status means the id names no window the server can describe.
        if (!XGetWindowAttributes(dpy, win, &wa)) {
            error = "there is no X window " + std::to_string(win);
            return nullptr;
        }
        XVisualInfo templ{};
        // The context is built for the window's own visual, because the window belongs to another
        // client and its visual was fixed when that client created it.
        templ.visualid = XVisualIDFromVisual(wa.visual);
        int n = 0;
        std::unique_ptr<XVisualInfo, XFreer> vi(XGetVisualInfo(dpy, VisualIDMask, &templ, &n));
        int useGl = 0;
        // glXGetConfig returns non-zero on error, so both an error and a false GLX_USE_GL reject
        // the visual.
        if (!vi || n < 1 || glXGetConfig(dpy, vi.get(), GLX_USE_GL, &useGl) != 0 || !useGl) {
            error = "the window's visual cannot be drawn with OpenGL";
            return nullptr;
        }
        auto s = std::unique_ptr<GlxWindowSurface>(new GlxWindowSurface(dpy, win));
        int dbl = 0;
        // A single-buffered visual has no back buffer, so Present then flushes instead of
        // swapping.
        glXGetConfig(dpy, vi.get(), GLX_DOUBLEBUFFER, &dbl);
        s->doubleBuffered_ = dbl != 0;
        // True asks for direct rendering; the null share list means the context shares nothing.
        s->context_ = glXCreateContext(dpy, vi.get(), nullptr, True);
        if (!s->context_) {
            error = "cannot create an OpenGL context for the window";
            return nullptr;
        }
        return s;
    }
    // The context is released before it is deleted. A surface whose Create failed has no context
    // and skips both calls.
    ~GlxWindowSurface() override {
        if (context_) {
            glXMakeCurrent(dpy_, None, nullptr);
            glXDestroyContext(dpy_, context_);
        }
    }
    // After any X error, such as the window being destroyed, binding is refused without sending
    // another request.
    bool MakeCurrent() override { return !g_xError && glXMakeCurrent(dpy_, win_, context_); }
    void Present() override {
        if (doubleBuffered_)
            glXSwapBuffers(dpy_, win_);
        else
            glFlush();
    }
    bool SetSwapInterval(int interval) override {
        using SwapExt = void (*)(Display*, GLXDrawable, int);
        using SwapMesa = int (*)(unsigned);
        // The EXT entry point returns nothing, so success is assumed once it is found. The MESA
        // one takes no drawable and reports 0 on success.
        if (auto f = reinterpret_cast<SwapExt>(
                glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")))) {
            f(dpy_, win_, interval);
            return true;
        }
        if (auto f = reinterpret_cast<SwapMesa>(
                glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
            return f(static_cast<unsigned>(interval)) == 0;
        return false;
    }
    void Size(int& w, int& h) const override {
        XWindowAttributes wa{};
        // On failure w and h keep the caller's values, which the draw loop reads as no resize.
        if (XGetWindowAttributes(dpy_, win_, &wa)) {
            w = wa.width;
            h = wa.height;
        }
    }

  private:
    GlxWindowSurface(Display* dpy, Window win) : dpy_(dpy), win_(win) {}
    Display* dpy_;
    Window win_;
    GLXContext context_ = nullptr;
    bool doubleBuffered_ = true;
};

// The window's rectangle in root coordinates.
XRect RootRect(Display* dpy, Window win) {
    XWindowAttributes wa{};
    // Translating the window's origin to the root gives its absolute position, since the
    // attributes' x and y are relative to the parent.
    XGetWindowAttributes(dpy, win, &wa);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, win, wa.root, 0, 0, &x, &y, &child);
    return {x, y, wa.width, wa.height};
}

// The main output and every active one, from RandR.
struct Outputs {
    std::optional<XRect> main;
    std::vector<XRect> active;
};

Outputs ReadOutputs(Display* dpy, Window root) {
    int ev = 0, err = 0;
    // Without RandR both fields stay empty, and callers then fall back to the whole screen and
    // treat the window as being on the main display.
    if (!XRRQueryExtension(dpy, &ev, &err))
        return {};
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res)
        return {};
    std::optional<XRect> primary;
    std::vector<XRect> active;
    const RROutput primaryOutput = XRRGetOutputPrimary(dpy, root);
    for (int i = 0; i < res->noutput; ++i) {
        XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        if (!out)
            continue;
        // Outputs with no CRTC, or whose CRTC has no mode or zero width, are off and are skipped.
        if (out->crtc) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, out->crtc)) {
                if (crtc->mode != None && crtc->width > 0) {
                    XRect r{crtc->x, crtc->y, static_cast<int>(crtc->width),
                            static_cast<int>(crtc->height)};
                    active.push_back(r);
                    // The primary is recorded only when it is itself active.
                    if (res->outputs[i] == primaryOutput)
                        primary = r;
                }
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(out);
    }
    XRRFreeScreenResources(res);
    return {ChooseMainOutput(primary, active), active};
}

// GLX where the server has it, else EGL (an X server started without GLX).
std::unique_ptr<ViewSurface> CreateSurface(Display* dpy, Window win, std::string& error) {
    if (DisplayHasGlx(dpy))
        return GlxWindowSurface::Create(dpy, win, error);
    return EglWindowSurface::Create(dpy, win, error);
}

} // namespace

int RunInXWindow(HostRun& run) {
    const RunOptions& o = run.options;
    std::unique_ptr<Display, DisplayCloser> dpy(
        XOpenDisplay(o.display.empty() ? nullptr : o.display.c_str()));
    if (!dpy) {
        std::fprintf(stderr, "tinselgrove: cannot open the X display %s\n",
                     o.display.empty() ? (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                                       : o.display.c_str());
        return 1;
    }
    // Installed before any request touches the target window, so a missing window sets g_xError
    // instead of ending the process through Xlib's default handler.
    XSetErrorHandler(OnXError);
    Window win = o.windowId;
    if (o.mode == RunMode::Root) {
        // In root mode XScreenSaver's own window comes first; an unset or malformed value gives 0,
        // and the real root window is used instead.
        win = ParseXScreenSaverWindow(std::getenv("XSCREENSAVER_WINDOW"));
        if (!win)
            win = DefaultRootWindow(dpy.get());
    }
    std::string error;
    // Cleared right before the check so that only this request's errors count.
    // XGetWindowAttributes waits for its reply, so any error has already been handled by then.
    g_xError = false;
    XWindowAttributes wa{};
    if (!XGetWindowAttributes(dpy.get(), win, &wa) || g_xError) {
        std::fprintf(stderr, "tinselgrove: there is no X window %lu\n", win);
        return 1;
    }
    std::unique_ptr<ViewSurface> surface = CreateSurface(dpy.get(), win, error);
    if (!surface) {
        std::fprintf(stderr, "tinselgrove: %s\n", error.c_str());
        return 1;
    }
    const XRect rect = RootRect(dpy.get(), win);
    const Outputs outputs = ReadOutputs(dpy.get(), DefaultRootWindow(dpy.get()));
    const Screen* screen = DefaultScreenOfDisplay(dpy.get());
    // A window smaller than every monitor is a settings app's preview pane: the small view,
    // silent, and shown whatever "main display only" says.
    const bool preview =
        WindowIsPreview(rect, outputs.active, {0, 0, screen->width, screen->height});
    // A window off the main display gets display index 1 and onMain false; a preview always counts
    // as main.
    const bool onMain = preview || WindowIsOnMainDisplay(rect, outputs.main);
    if (preview) {
        run.prefs.settings.WANTSOUND = false;
        run.prefs.settings.PLAYMUSIC = false;
    }
    DisplayInfo display{onMain ? 0 : 1, rect.x, rect.y, rect.width, rect.height, "X window"};

    SystemClock clock;
    int w = rect.width, h = rect.height;
    auto view = std::make_unique<TinselgroveView>(
        w, h, preview, run.prefs, MakeViewEnvironment(run, surface.get(), &clock, display, onMain));
    view->startAnimation();

    TickPacer pacer(TickPeriod(run.prefs.settings), run.options.frameDelay);
    int status = 0;
    // A destroyed window ends the loop quietly with status 0.
    while (!StopRequested() && !g_xError) {
        int nw = w, nh = h;
        // Size leaves nw and nh unchanged on failure, so only a real change reaches setFrameSize.
        surface->Size(nw, nh);
        if (nw != w || nh != h) {
            w = nw;
            h = nh;
            view->setFrameSize(w, h);
        }
        if (view->isAnimating())
            view->animateOneFrame();
        if (view->initialized && !view->sceneReady()) {
            status = 1; // the scene cannot be shown: said on stderr, the daemon logs it
            break;
        }
        XSync(dpy.get(), False); // surfaces X errors (the window destroyed) now
        pacer.Wait();
    }
    // The view is destroyed while its surface still exists. The display closes last, when dpy goes
    // out of scope.
    view->stopAnimation();
    view.reset();
    surface.reset();
    return status;
}
