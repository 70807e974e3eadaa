#include "host/TinselgroveView.h"

#include "host/FpsOverlay.h"
#include "host/FreedMemory.h"
#include "host/SceneResources.h"
#include "scene/SSMain.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

TinselgroveView::TinselgroveView(int width, int height, bool isPreview,
                                 const ViewPreferences& prefs, ViewEnvironment env)
    : env_(std::move(env)), preview_(isPreview), width_(width), height_(height) {
    viewAllocated = env_.surface != nullptr;
    glReady = false;
    MainMonitorOnly = prefs.MainMonitorOnly;
    mySettings = prefs.settings;
    ScrnWidth = width;
    ScrnHeight = height;
    ThisScreenIsOn = true;
    initialized = false;
    if (viewAllocated && env_.surface->MakeCurrent())
        env_.surface->SetSwapInterval(1);
}

TinselgroveView::~TinselgroveView() {
    // The scene's textures and display lists belong to this view's context.
    if (viewAllocated)
        env_.surface->MakeCurrent();
    if (ssMain) {
        ssMain->Cleanup();
        ssMain.reset();
    }
    if (env_.music)
        env_.music->Release(mySettings.PLAYMUSIC);
}

void TinselgroveView::setFrameSize(int width, int height) {
    width_ = width;
    height_ = height;
    glReady = false; // the next frame re-initialises OpenGL for the new size
}

void TinselgroveView::startAnimation() {
    const bool onMain = env_.onMainDisplay;
    ThisScreenIsOn = true;
    if (MainMonitorOnly && !onMain)
        ThisScreenIsOn = false;
    // Music and sound come only from the main display, whatever MainMonitorOnly says.
    if (mySettings.PLAYMUSIC && !onMain)
        mySettings.PLAYMUSIC = false;
    if (mySettings.WANTSOUND && !onMain)
        mySettings.WANTSOUND = false;
    ClearToBlackAndPresent();
    animating_ = true;
}

void TinselgroveView::ClearToBlackAndPresent() {
    if (!viewAllocated || !env_.surface->MakeCurrent())
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    env_.surface->Present();
}

bool TinselgroveView::BeginTick() {
    if (!ThisScreenIsOn) {
        stopAnimation(); // the display stays black
        return false;
    }
    if (!animating_ || !viewAllocated || !env_.surface->MakeCurrent())
        return false;
    if (!glReady) {
        glInit();
        glReady = true;
    }
    if (!initialized) {
        mainSetup();
        initialized = true;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (!sceneReady_) {
        // A half-built scene is never stepped: keep showing the cleared screen.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        env_.surface->Present();
        return false;
    }
    return true;
}

void TinselgroveView::animateOneFrame() {
    const bool settingUp = !initialized;
    if (!BeginTick())
        return;
    // The first picture goes up as soon as the scene is ready, one tick's step in, as a headless
    // run's first frame; from then on the scene steps by the time that really passed.
    if (settingUp) {
        AcceptFrame(kAnimationInterval);
        return;
    }
    // A pause above 2 s only renews the stamp; a step of 0.01 s or less carries over.
    const FrameClock::Result r = animtime.Tick(env_.clock->Monotonic());
    if (r.action == FrameClock::Action::Accept)
        AcceptFrame(r.dt);
}

void TinselgroveView::animateFixedStep(double dt, bool draw) {
    if (!BeginTick())
        return;
    AcceptFrame(dt, draw);
    animtime.Stamp(env_.clock->Monotonic());
}

void TinselgroveView::AcceptFrame(double dt, bool draw) {
    if (!draw) {
        if (ssMain) {
            ssMain->Update(dt);
            ssMain->Step();
        }
        if (env_.showFps) // counts the frame; a zero size draws nothing
            DrawFrameRate(env_.clock->Monotonic(), 0, 0);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (ssMain) {
            ssMain->Update(dt);
            ssMain->Draw();
        }
        if (env_.showFps)
            DrawFrameRate(env_.clock->Monotonic(), static_cast<int>(ScrnWidth),
                          static_cast<int>(ScrnHeight));
        env_.surface->Present();
    }
    if (!preview_ && mySettings.PLAYMUSIC && env_.music)
        env_.music->Step(dt, mySettings, resPath);
    if (++framesSinceTrim_ >= kFramesPerTrim) {
        framesSinceTrim_ = 0;
        ReturnFreedMemory();
    }
}

void TinselgroveView::stopAnimation() {
    if (env_.music)
        env_.music->Release(mySettings.PLAYMUSIC);
    animating_ = false;
}

void TinselgroveView::glInit() {
    ScrnWidth = width_;
    ScrnHeight = height_;
    const int w = static_cast<int>(ScrnWidth);
    const int h = static_cast<int>(ScrnHeight);
    glViewport(0, 0, w, h);
    if (ssMain)
        ssMain->SetSize(w, h);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.1f, 0.1f, 0.1f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glReshape();
}

void TinselgroveView::glReshape() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float aspect =
        ScrnHeight > 0 ? static_cast<float>(ScrnWidth) / static_cast<float>(ScrnHeight) : 1.0f;
    gluPerspective(45.0, aspect, 1.0, 3000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool TinselgroveView::mainSetup() {
    const int w = width_;
    const int h = height_;
    std::srand(env_.seed ? *env_.seed : static_cast<unsigned>(env_.clock->WallSeconds()));
    sceneReady_ = false;
    if (ssMain) {
        ssMain->Cleanup();
        ssMain.reset();
    }
    if (env_.makeScene)
        ssMain = env_.makeScene();

    const std::string& dir = env_.resourceDir;
    // Room for a final "/", the longest resource name and the NUL in the fixed path buffers.
    const bool fits = DataPathFits(dir.c_str(), kLongestSceneFileName);
    if (!ssMain || !fits || !ssMain->Setup(preview_, w, h, &mySettings, dir.c_str())) {
        if (!failureReported_) {
            failureReported_ = true;
            std::string why = !ssMain ? "no scene driver"
                              : !fits ? "the resource directory path is too long: " + dir
                                      : DescribeSetupFailure(dir, mySettings, preview_);
            std::fprintf(stderr, "tinselgrove: the scene could not be set up: %s\n", why.c_str());
        }
        return false;
    }
    // Set-up's temporaries (packages read whole, decoded images, the city model, the gathered
    // corners) leave megabytes of holes in the heap: they go back before the first frame, not
    // a minute later.
    ReturnFreedMemory();
    framesSinceTrim_ = 0;
    animtime.Stamp(env_.clock->Monotonic());
    std::snprintf(resPath, sizeof resPath, "%s", dir.c_str());
    const size_t n = std::strlen(resPath);
    if (n == 0 || resPath[n - 1] != '/')
        std::strcat(resPath, "/");
    sceneReady_ = true;
    return true;
}
