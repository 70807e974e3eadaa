// SDL 2 before 2.30 dereferences a null pointer in its Wayland video start-up when the
// compositor offers no input seat (a headless compositor with no input devices).  The host
// asks the compositor first, so that such a run ends with a message instead of a crash.
#pragma once

#include <string>

enum class WaylandSeat {
    NoCompositor, // no Wayland display to connect to
    Present,
    Missing,
};

// Connects to the compositor that SDL's Wayland driver would use ($WAYLAND_DISPLAY, else
// "wayland-0" in $XDG_RUNTIME_DIR) and lists its globals.
WaylandSeat ProbeWaylandSeat();

// True when SDL's video start-up may pick its Wayland driver: asked for by $SDL_VIDEODRIVER,
// or no X display to prefer.  `driver` and `x11Display` are those environment variables.
bool SdlMayUseWayland(const char* driver, const char* x11Display);

// Empty when SDL's Wayland driver may start; else why not, with what to do instead.
std::string WaylandStartProblem(WaylandSeat seat, int sdlMajor, int sdlMinor);
