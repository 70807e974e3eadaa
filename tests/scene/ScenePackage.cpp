#include "ScenePackage.h"

#include "WorldTestData.h"
#include "assets/ResWriter.h"
#include "assets/TGAWriter.h"

#include <vector>

namespace scenetest {

bool WriteScenePackage(const std::string& dir, int lumps) {
    ResWriter writer;
    writer.AddLump({'u', 'n', 'u', 's', 'e', 'd'}, 0, 0);
    for (int i = 1; i < lumps; ++i) {
        const Rgb c = kImageColour[i % 7];
        std::vector<unsigned char> pixels;
        for (int p = 0; p < 8 * 8; ++p)
            pixels.insert(pixels.end(), {c.r, c.g, c.b});
        writer.AddLump(EncodeTGA(pixels, 8, 8, 24, false), 1, 0);
    }
    return writer.WriteFile(dir + "/quillon.trinketry");
}

bool WriteWorld(const std::string& dir, bool withSky) {
    // A few buildings (materials 1 to 7) and the blended pass (material 10) last.
    const std::vector<worldtest::BoxSpec> city = {
        {{-120, 0, -120}, {-80, 60, -80}, 1},  {{80, 0, -120}, {120, 40, -80}, 2},
        {{-120, 0, 80}, {-80, 30, 120}, 3},    {{80, 0, 80}, {120, 80, 120}, 4},
        {{-400, -1, -400}, {400, 0, 400}, 10},
    };
    return worldtest::WriteCity(dir, city) && worldtest::WriteSleigh(dir) &&
           (!withSky || worldtest::WriteSky(dir));
}

} // namespace scenetest
