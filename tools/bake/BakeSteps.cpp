#include "BakeSteps.h"

#include "Content.h"
#include "Writers.h"

namespace bake {

namespace {
std::string Path(const BakeContext& c, const char* name) {
    return c.outDir + "/" + name;
}
} // namespace

bool BakeCityFile(const BakeContext& c, std::string* error) {
    return WriteModelPackage(Path(c, "c.qpk"), BuildCity(), error);
}

bool BakeSkyFile(const BakeContext& c, std::string* error) {
    return WriteModelPackage(Path(c, "b1.qpk"), BuildSky(), error);
}

bool BakeSleighFile(const BakeContext& c, std::string* error) {
    return WriteModelPackage(Path(c, "s.qpk"), BuildSleighTeam(), error);
}

bool BakeImagesFile(const BakeContext& c, std::string* error) {
    std::vector<PackageImage> images = BuildSceneImages(c.contentDir, error);
    if (images.empty())
        return false;
    return WriteImagePackage(Path(c, "quillon.trinketry"),
                             "Tinselgrove scene images: 1 corner banner, 2 title, 3 subtitle, "
                             "4 and 5 greetings, 6 snowflake.\n",
                             images, error);
}

bool BakeBellsFile(const BakeContext& c, std::string* error) {
    return WriteWav(Path(c, "bells.wav"), SynthBells(), error);
}

bool BakeVoiceFile(const BakeContext& c, std::string* error) {
    return WriteWav(Path(c, "hohoho.wav"), SynthHoHoHo(), error);
}

bool BakeWindFile(const BakeContext& c, std::string* error) {
    return WriteWav(Path(c, "wind.wav"), SynthWind(), error);
}

} // namespace bake
