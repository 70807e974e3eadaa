// The MS3D loader, then the flat ground's covered radius, the skeleton and a few animation
// steps on whatever it accepted.
#include "FuzzSupport.h"

#include "model/MilkshapeModel.h"
#include "world/GroundCover.h"

#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tgfuzz::SilenceMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    MS3D model;
    if (!model.LoadFromFStream(&stream))
        return 0;
    GroundCoverRadius(model, std::vector<bool>(model.numGroups, true));
    model.Scale(0.5f);
    model.InitialSetup();
    model.SetupSkeleton();
    model.SetAnimation(0, 40, 1000, true, false);
    for (int frame = 0; frame < 3; ++frame) {
        model.RevertPoints();
        model.Animate(0.4);
        model.UpdateSkeleton();
        model.UpdatePoints();
    }
    model.SetAnimation(2, 5, 500, false, true);
    model.Animate(0.3);
    return 0;
}
