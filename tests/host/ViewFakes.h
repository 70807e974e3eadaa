// Fakes that drive a TinselgroveView without a window system: a settable clock, a surface on
// the shared headless context, a scene and a carol player that record what the view asks.
#pragma once

#include "HeadlessGL.h"
#include "host/TinselgroveView.h"

#include <GL/gl.h>

#include <memory>
#include <string>
#include <vector>

namespace tgtest {

class FakeClock final : public ViewClock {
  public:
    double monotonic = 1000.0;
    double wall = 1700000000.0;
    double Monotonic() override { return monotonic; }
    double WallSeconds() override { return wall; }
};

// Draws on the shared EGL pbuffer; the reported size is the view's, not the pbuffer's.
class FakeSurface final : public ViewSurface {
  public:
    int presents = 0;
    int swapInterval = 0;
    bool MakeCurrent() override { return EnsureGL(); }
    void Present() override {
        glFinish();
        ++presents;
    }
    bool SetSwapInterval(int i) override {
        swapInterval = i;
        return true;
    }
    void Size(int& w, int& h) const override {
        w = kGLWidth;
        h = kGLHeight;
    }
};

struct SceneLog {
    int setups = 0, cleanups = 0, draws = 0;
    std::vector<double> updates;
    std::vector<std::pair<int, int>> sizes;
    bool lastPreview = false;
    int setupWidth = 0, setupHeight = 0;
    std::string setupDir;
};

class RecordingScene final : public ViewScene {
  public:
    RecordingScene(SceneLog& log, bool setupResult) : log_(log), result_(setupResult) {}
    bool Setup(bool preview, int w, int h, SETTINGS*, const char* dir) override {
        ++log_.setups;
        log_.lastPreview = preview;
        log_.setupWidth = w;
        log_.setupHeight = h;
        log_.setupDir = dir;
        return result_;
    }
    void SetSize(int w, int h) override { log_.sizes.emplace_back(w, h); }
    void Update(double dt) override { log_.updates.push_back(dt); }
    void Draw() override {
        ++log_.draws;
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f); // the "scene" is green
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void Cleanup() override { ++log_.cleanups; }

  private:
    SceneLog& log_;
    bool result_;
};

struct MusicLog {
    std::vector<double> steps;
    int releases = 0;
};

class FakeMusic final : public ViewMusic {
  public:
    explicit FakeMusic(MusicLog& log) : log_(log) {}
    void Step(double dt, SETTINGS&, const char*) override { log_.steps.push_back(dt); }
    void Release(bool) override { ++log_.releases; }

  private:
    MusicLog& log_;
};

// One view on one fake display, with its logs.
struct ViewRig {
    FakeSurface surface;
    SceneLog scene;
    MusicLog music;
    int scenesMade = 0;
    std::unique_ptr<TinselgroveView> view;

    void Make(FakeClock& clock, const ViewPreferences& prefs, bool onMain, bool preview = false,
              bool setupResult = true, int displayId = 0) {
        ViewEnvironment env;
        env.surface = &surface;
        env.clock = &clock;
        env.display = DisplayInfo{displayId, displayId * kGLWidth, 0, kGLWidth, kGLHeight, ""};
        env.onMainDisplay = onMain;
        env.resourceDir = "/nowhere/data";
        env.makeScene = [this, setupResult] {
            ++scenesMade;
            return std::make_unique<RecordingScene>(scene, setupResult);
        };
        env.music = std::make_unique<FakeMusic>(music);
        view =
            std::make_unique<TinselgroveView>(kGLWidth, kGLHeight, preview, prefs, std::move(env));
    }
};

// The colour at the centre of the current colour buffer.
inline void CentrePixel(unsigned char rgb[3]) {
    glReadPixels(kGLWidth / 2, kGLHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

} // namespace tgtest
