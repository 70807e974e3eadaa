#include "host/ViewReport.h"

#include "host/SsMainScene.h"
#include "scene/SSMain.h"
#include "world/MainClass.h"

#include <cstdio>

namespace {

class ViewReportScene final : public ViewScene {
  public:
    bool Setup(bool preview, int width, int height, SETTINGS* settings,
               const char* dataPath) override {
        return scene_.Setup(preview, width, height, settings, dataPath);
    }
    void SetSize(int width, int height) override { scene_.SetSize(width, height); }
    void Update(double dt) override { scene_.Update(dt); }
    void Draw() override {
        scene_.Draw();
        Report();
    }
    void Step() override {
        scene_.Step();
        Report();
    }
    void Cleanup() override { scene_.Cleanup(); }

  private:
    void Report() {
        const SSMAIN& driver = scene_.driver();
        if (!driver.world || !driver.world->city || !driver.world->sleigh)
            return;
        const ONECAMERA& camera = driver.world->camera;
        // The first view is the one the camera starts in; later ones are chosen, which sets
        // the settle timer to exactly one second in that frame.
        if (first_ || camera.settleTimer == 1.0f)
            std::printf("view %s at %.4f\n", ViewName(camera.mode), first_ ? 0.0 : driver.elapsed);
        first_ = false;
        // The veil darkens the whole picture while it is up.
        const bool veiled = driver.veilAlpha > 0.0f;
        if (veiled != veiled_)
            std::printf("veil %s at %.4f\n", veiled ? "on" : "off", driver.elapsed);
        veiled_ = veiled;
    }
    SsMainScene scene_;
    bool first_ = true;
    bool veiled_ = false;
};

} // namespace

std::unique_ptr<ViewScene> MakeViewReportScene() {
    return std::make_unique<ViewReportScene>();
}

const char* ViewName(int mode) {
    static const char* const names[] = {"rider", "facing", "orbit", "rooftop", "street"};
    return mode >= 0 && mode < 5 ? names[mode] : "unknown";
}
