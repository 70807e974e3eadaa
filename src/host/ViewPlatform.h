// What a TinselgroveView needs from the platform, kept small so that tests can drive a view
// with a fake clock, fake displays and the headless context.  The view never sees SDL, GLX or
// EGL; the backends in host/platform/ implement these.
#pragma once

#include <string>

// One display as the platform reports it.  Ids are stable for the run; the main display is
// the platform's primary one.
struct DisplayInfo {
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string name;
};

// The OpenGL drawable of one view: a window with its context, or a pbuffer.
class ViewSurface {
  public:
    virtual ~ViewSurface() = default;
    // Makes the context current on this thread; false when the drawable is gone.
    virtual bool MakeCurrent() = 0;
    // Presents the back buffer (waits for the retrace when the swap interval is 1).
    virtual void Present() = 0;
    // Asks for buffer swaps to wait for this many retraces; false when the platform refuses.
    virtual bool SetSwapInterval(int interval) = 0;
    // The drawable's size in pixels, as it is now.
    virtual void Size(int& width, int& height) const = 0;
};

// Time sources of the view.  Monotonic() drives the frame clock, so a change of the wall clock
// neither freezes nor jumps the scene; WallSeconds() only seeds the random generator.
class ViewClock {
  public:
    virtual ~ViewClock() = default;
    virtual double Monotonic() = 0;
    virtual double WallSeconds() = 0;
};

// The process's real clocks (CLOCK_MONOTONIC and time()).
class SystemClock final : public ViewClock {
  public:
    double Monotonic() override;
    double WallSeconds() override;
};
