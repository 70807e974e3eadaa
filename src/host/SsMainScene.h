// The real scene driver (SSMAIN) behind the view's scene interface.  Same contracts as SSMAIN:
// every call but the constructor needs the view's context current; Setup returns false when a
// resource could not be loaded.
#pragma once

#include "host/ViewScene.h"

#include <functional>
#include <memory>

class SSMAIN;

class SsMainScene final : public ViewScene {
  public:
    SsMainScene();
    ~SsMainScene() override;
    bool Setup(bool preview, int width, int height, SETTINGS* settings,
               const char* dataPath) override;
    void SetSize(int width, int height) override;
    void Update(double dt) override;
    void Draw() override;
    void Step() override;
    void Cleanup() override;

    SSMAIN& driver() { return *main_; }

    // Called after every frame with the driver and whether the frame was drawn (Draw) or only
    // stepped (Step): how the program's probes watch the real scene without wrapping it.
    using FrameHook = std::function<void(const SSMAIN&, bool drawn)>;
    void SetFrameHook(FrameHook hook) { hook_ = std::move(hook); }

  private:
    std::unique_ptr<SSMAIN> main_;
    FrameHook hook_;
};
