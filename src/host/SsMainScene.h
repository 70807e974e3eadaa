// The real scene driver (SSMAIN) behind the view's scene interface.  Same contracts as SSMAIN:
// every call but the constructor needs the view's context current; Setup returns false when a
// resource could not be loaded.
#pragma once

#include "host/ViewScene.h"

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

  private:
    std::unique_ptr<SSMAIN> main_;
};
