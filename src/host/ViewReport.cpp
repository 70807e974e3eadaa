#include "host/ViewReport.h"

#include "host/SsMainScene.h"
#include "scene/SSMain.h"
#include "world/MainClass.h"

#include <cstdio>

std::unique_ptr<ViewScene> MakeViewReportScene() {
    auto scene = std::make_unique<SsMainScene>();
    bool first = true, wasVeiled = false;
    scene->SetFrameHook([first, wasVeiled](const SSMAIN& driver, bool) mutable {
        if (!driver.world || !driver.world->city || !driver.world->sleigh)
            return;
        const ONECAMERA& camera = driver.world->camera;
        // The first view is the one the camera starts in; later ones are chosen, which sets
        // the settle timer to exactly one second in that frame.
        if (first || camera.settleTimer == 1.0f)
            std::printf("view %s at %.4f\n", ViewName(camera.mode), first ? 0.0 : driver.elapsed);
        first = false;
        // The veil darkens the whole picture while it is up.
        const bool veiled = driver.veilAlpha > 0.0f;
        if (veiled != wasVeiled)
            std::printf("veil %s at %.4f\n", veiled ? "on" : "off", driver.elapsed);
        wasVeiled = veiled;
    });
    return scene;
}

const char* ViewName(int mode) {
    static const char* const names[] = {"rider", "facing", "orbit", "rooftop", "street"};
    return mode >= 0 && mode < 5 ? names[mode] : "unknown";
}
