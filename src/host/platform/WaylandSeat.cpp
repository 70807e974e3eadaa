/*
 * Opens one short connection to the compositor to learn whether it advertises a wl_seat, then
 * weighs that answer against the driver choice and the SDL version to decide whether start-up must
 * be refused. The registry listener's data pointer is the probe's local flag.
 */
#include "host/platform/WaylandSeat.h"

#include <wayland-client.h>

#include <cstring>
#include <memory>

namespace {

struct DisplayCloser {
    void operator()(wl_display* d) const { wl_display_disconnect(d); }
};
struct RegistryDestroyer {
    void operator()(wl_registry* r) const { wl_registry_destroy(r); }
};

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0)
        *static_cast<bool*>(data) = true;
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener = {OnGlobal, OnGlobalRemove};

} // namespace

WaylandSeat ProbeWaylandSeat() {
    std::unique_ptr<wl_display, DisplayCloser> display(wl_display_connect(nullptr));
    if (!display)
        return WaylandSeat::NoCompositor;
    std::unique_ptr<wl_registry, RegistryDestroyer> registry(
        wl_display_get_registry(display.get()));
    bool seat = false;
    // One roundtrip makes the compositor send its globals, so OnGlobal has run for each before
    // seat is read; any failure here counts as no compositor.
    if (!registry || wl_registry_add_listener(registry.get(), &kListener, &seat) != 0 ||
        wl_display_roundtrip(display.get()) < 0)
        return WaylandSeat::NoCompositor;
    return seat ? WaylandSeat::Present : WaylandSeat::Missing;
}

bool SdlMayUseWayland(const char* driver, const char* x11Display) {
    if (driver && *driver)
        return std::strstr(driver, "wayland") != nullptr;
    // An empty driver variable counts as unset; Wayland is then possible only without an X
    // display.
    return !x11Display || !*x11Display;
}

std::string WaylandStartProblem(WaylandSeat seat, int sdlMajor, int sdlMinor) {
    // For example 2.28 gives false, while 2.30 and 3.0 give true.
    const bool fixedSdl = sdlMajor > 2 || (sdlMajor == 2 && sdlMinor >= 30);
    if (seat != WaylandSeat::Missing || fixedSdl)
        return "";
    return "the Wayland compositor offers no input seat (no keyboard or pointer), and this SDL "
           "version cannot open a Wayland window without one; run it where the compositor has "
           "input, through XWayland (SDL_VIDEODRIVER=x11), or headless with --snapshot FILE.png";
}
