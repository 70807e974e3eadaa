// One screensaver view per display: the counterpart of the screen-saver engine's view class.
// It owns its settings record and its scene, runs the frame clock on every host tick, keeps the
// carols going on the main display and decides per display whether anything runs at all.
//
// All calls come from one thread with no other context current in between; every call that
// draws makes the view's context current itself.  Call order: construct, setFrameSize (any
// time), startAnimation, animateOneFrame once per tick, stopAnimation, destroy.
#pragma once

#include "host/ViewPlatform.h"
#include "host/ViewScene.h"
#include "scene/FrameClock.h"
#include "world/Settings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The stored choices as loaded for one view (store plus one-run overrides).
struct ViewPreferences {
    SETTINGS settings;
    bool MainMonitorOnly = false;
};

// What the host hands a view besides its size and preview flag.  Pointers are borrowed and
// must outlive the view.
struct ViewEnvironment {
    ViewSurface* surface = nullptr;
    ViewClock* clock = nullptr;
    DisplayInfo display;       // the display this view is on
    bool onMainDisplay = true; // the host's decision, e.g. display.id == primary id
    std::string resourceDir;   // the resource directory, with or without a final "/"
    std::function<std::unique_ptr<ViewScene>()> makeScene;
    std::unique_ptr<ViewMusic> music; // none: no carols
    std::optional<unsigned> seed;     // repeatable runs; else srand takes the wall-clock seconds
    bool showFps = false;             // draw the frame rate in a corner
};

class TinselgroveView {
  public:
    static constexpr double kAnimationInterval = 0.02857142857142857; // 1/35 s host tick
    static constexpr int kFramesPerTrim = 35 * 60; // freed memory goes back once a minute

    // initWithFrame:isPreview: -- loads nothing itself: the host passes the loaded preferences.
    TinselgroveView(int width, int height, bool isPreview, const ViewPreferences& prefs,
                    ViewEnvironment env);
    // dealloc: releases the scene with the context current, then the music.
    ~TinselgroveView();
    TinselgroveView(const TinselgroveView&) = delete;
    TinselgroveView& operator=(const TinselgroveView&) = delete;

    void setFrameSize(int width, int height);
    void startAnimation();
    // One host tick: the tick that sets the scene up also draws its first frame (one tick's
    // step); later ticks step by the monotonic time since the last accepted frame.
    void animateOneFrame();
    // Headless rendering: runs one tick with exactly this step (set-up first if needed).  With
    // `draw` false the scene advances exactly as it would, but nothing is drawn or presented.
    void animateFixedStep(double dt, bool draw = true);
    void stopAnimation();

    void glInit();
    void glReshape();
    // Sets up a new scene; false when a resource could not be loaded (said once on stderr).
    bool mainSetup();

    bool isPreview() const { return preview_; }
    bool isAnimating() const { return animating_; }
    bool sceneReady() const { return sceneReady_; }
    const SETTINGS& settings() const { return mySettings; }
    const ViewScene* scene() const { return ssMain.get(); }

    // Fields in the engine view's order; public state is read by tests only.
    bool MainMonitorOnly = false;
    bool ThisScreenIsOn = true;
    bool viewAllocated = false;
    bool glReady = false;
    bool initialized = false;
    SETTINGS mySettings;
    FrameClock animtime; // time stamp of the last accepted frame, monotonic seconds
    double ScrnWidth = 0.0, ScrnHeight = 0.0;

  private:
    bool BeginTick();
    void AcceptFrame(double dt, bool draw = true);
    void ClearToBlackAndPresent();

    std::unique_ptr<ViewScene> ssMain;
    char resPath[kDataPathSize] = {};

    ViewEnvironment env_;
    bool preview_ = false;
    bool animating_ = false;
    bool sceneReady_ = false; // mainSetup succeeded: only then is the scene stepped
    bool failureReported_ = false;
    int width_ = 0, height_ = 0;
    int framesSinceTrim_ = 0; // accepted frames since freed memory last went back
};
