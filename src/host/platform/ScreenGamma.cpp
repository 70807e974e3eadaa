#include "host/platform/ScreenGamma.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

struct ScreenGamma::Saved {
    RRCrtc crtc = 0;
    std::vector<uint16_t> red, green, blue;
};

void ScreenGamma::DisplayDeleter::operator()(void* display) const {
    XCloseDisplay(static_cast<Display*>(display));
}

std::unique_ptr<ScreenGamma> ScreenGamma::Open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    std::unique_ptr<ScreenGamma> gamma(new ScreenGamma);
    gamma->display_.reset(display);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 102)
        return nullptr;
    XRRScreenResources* resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources)
        return nullptr;
    for (int i = 0; i < resources->ncrtc; ++i) {
        const RRCrtc crtc = resources->crtcs[i];
        const int size = XRRGetCrtcGammaSize(display, crtc);
        if (size <= 0)
            continue;
        XRRCrtcGamma* ramps = XRRGetCrtcGamma(display, crtc);
        if (!ramps)
            continue;
        Saved saved;
        saved.crtc = crtc;
        saved.red.assign(ramps->red, ramps->red + ramps->size);
        saved.green.assign(ramps->green, ramps->green + ramps->size);
        saved.blue.assign(ramps->blue, ramps->blue + ramps->size);
        XRRFreeGamma(ramps);
        gamma->crtcs_.push_back(std::move(saved));
    }
    XRRFreeScreenResources(resources);
    if (gamma->crtcs_.empty())
        return nullptr;
    return gamma;
}

ScreenGamma::~ScreenGamma() {
    SetLevel(1.0);
}

void ScreenGamma::SetLevel(double level) {
    level_ = std::clamp(level, 0.0, 1.0);
    Display* display = static_cast<Display*>(display_.get());
    for (const Saved& saved : crtcs_) {
        XRRCrtcGamma* ramps = XRRAllocGamma(static_cast<int>(saved.red.size()));
        if (!ramps)
            continue;
        // At level 1 the saved values go back exactly.
        auto scale = [this](uint16_t v) { return static_cast<unsigned short>(v * level_ + 0.5); };
        for (size_t i = 0; i < saved.red.size(); ++i) {
            ramps->red[i] = scale(saved.red[i]);
            ramps->green[i] = scale(saved.green[i]);
            ramps->blue[i] = scale(saved.blue[i]);
        }
        XRRSetCrtcGamma(display, saved.crtc, ramps);
        XRRFreeGamma(ramps);
    }
    XFlush(display);
}

void ScreenGamma::FadeTo(double to, double seconds) {
    using Clock = std::chrono::steady_clock;
    const double from = level_;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const double t = std::chrono::duration<double>(Clock::now() - start).count() / seconds;
        if (!(t < 1.0))
            break;
        SetLevel(from + (to - from) * t);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    SetLevel(to);
    XSync(static_cast<Display*>(display_.get()), False);
}
