// The display's colour ramps (XRandR, one set per CRTC), for fading every screen to black and
// back while the full-screen program takes the screens over and gives them back.
#pragma once

#include <memory>
#include <vector>

class ScreenGamma {
  public:
    // Saves the ramps of every CRTC of the X display named by DISPLAY; none when there is no
    // X display, no RandR 1.2 or no CRTC with ramps (nothing then fades).
    static std::unique_ptr<ScreenGamma> Open();
    ~ScreenGamma(); // puts the saved ramps back
    ScreenGamma(const ScreenGamma&) = delete;
    ScreenGamma& operator=(const ScreenGamma&) = delete;

    // Every ramp becomes its saved values times `level`, held to 0 (black) to 1 (as saved).
    void SetLevel(double level);
    double level() const { return level_; }

    // Moves the level in a straight line from where it stands to `to` over `seconds`, waiting
    // meanwhile.
    void FadeTo(double to, double seconds);

  private:
    struct Saved;
    ScreenGamma() = default;
    struct DisplayDeleter {
        void operator()(void* display) const;
    };
    std::unique_ptr<void, DisplayDeleter> display_;
    std::vector<Saved> crtcs_;
    double level_ = 1.0;
};

// How long each way of a fade lasts: to black, then back, about a second together.
constexpr double kGammaFadeSeconds = 0.5;
