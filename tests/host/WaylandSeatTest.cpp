// When the host asks a Wayland compositor for its seat before SDL starts, and what it says
// when SDL could not start there.
#include "host/platform/WaylandSeat.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(WaylandSeat, SdlMayPickWaylandWhenAskedOrWithoutAnXDisplay) {
    struct Case {
        const char* driver;
        const char* display;
        bool mayUseWayland;
    };
    const Case cases[] = {
        {"wayland", ":0", true}, {"x11,wayland", ":0", true}, {"x11", nullptr, false},
        {nullptr, ":0", false},  {"", ":0", false},           {nullptr, nullptr, true},
        {nullptr, "", true},     {"offscreen", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlMayUseWayland(c.driver, c.display), c.mayUseWayland)
            << (c.driver ? c.driver : "(unset)") << " / " << (c.display ? c.display : "(unset)");
}

TEST(WaylandSeat, OnlyAMissingSeatWithAnOlderSdlIsAProblem) {
    EXPECT_NE(WaylandStartProblem(WaylandSeat::Missing, 2, 26).find("no input seat"),
              std::string::npos);
    EXPECT_EQ(WaylandStartProblem(WaylandSeat::Missing, 2, 30), "");
    EXPECT_EQ(WaylandStartProblem(WaylandSeat::Missing, 3, 0), "");
    EXPECT_EQ(WaylandStartProblem(WaylandSeat::Present, 2, 26), "");
    EXPECT_EQ(WaylandStartProblem(WaylandSeat::NoCompositor, 2, 26), "");
}

TEST(WaylandSeat, NoCompositorToConnectTo) {
    setenv("WAYLAND_DISPLAY", "/nonexistent/tinselgrove-no-such-socket", 1);
    EXPECT_EQ(ProbeWaylandSeat(), WaylandSeat::NoCompositor);
}

} // namespace
