// EGL on an X window: how the views draw where the X server has no GLX (XScreenSaver's GL
// hacks do the same).  Mesa's EGL draws on the X11 platform without the extension.
#pragma once

#include "host/ViewPlatform.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>

class EglWindowSurface final : public ViewSurface {
  public:
    // A desktop OpenGL compatibility context on a config of the window's own visual; null with
    // the reason in `error` when EGL cannot draw into the window.
    static std::unique_ptr<EglWindowSurface> Create(Display* dpy, Window win, std::string& error);
    ~EglWindowSurface() override;
    EglWindowSurface(const EglWindowSurface&) = delete;
    EglWindowSurface& operator=(const EglWindowSurface&) = delete;

    bool MakeCurrent() override;
    void Present() override;
    bool SetSwapInterval(int interval) override;
    void Size(int& width, int& height) const override;

  private:
    EglWindowSurface(Display* dpy, Window win) : dpy_(dpy), win_(win) {}
    Display* dpy_;
    Window win_;
    void* display_ = nullptr; // EGLDisplay
    void* surface_ = nullptr; // EGLSurface
    void* context_ = nullptr; // EGLContext
};

// True when the X server offers GLX (DisplayNameHasGlx is in GlxProbe.h).
bool DisplayHasGlx(Display* dpy);
