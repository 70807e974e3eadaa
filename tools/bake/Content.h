// The procedural content: each generator returns the data of one resource file, ready for
// the writers.  Generators are deterministic (fixed seeds) and independent of each other.
#pragma once

#include "Image.h"
#include "model/MS3DWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bake {

// One texture of a package: the image, whether its alpha channel is stored (32-bit TGA), and
// the alpha mode of its lump (1 colour key, 2 brightness, else opaque; ignored for 32-bit).
struct PackageImage {
    Image image;
    bool withAlpha = false;
    uint32_t alphaMode = 0;
};

// A model package: lump 0 the model, lump k + 1 the texture of material k.
struct ModelPackage {
    MS3DModelDesc model;
    std::vector<PackageImage> textures;
};

// Materials of the city model.  1..7 are the building facades (one group per building).
enum CityMaterial {
    kCityHorizon = 0, // drawn first: the snowfield fading into the night

    kCityFacadeFirst = 1,
    kCityFacadeLast = 7,
    kCityRoof = 8,
    kCityStreet = 9,
    kCityGlow = 10, // the blended pass; its group is the model's last
    kCityProps = 11,
    kCitySnow = 12, // drawn after the buildings, so hidden ground costs little
    kCityMaterialCount = 13
};

ModelPackage BuildCity();
std::vector<PackageImage> BuildCityTextures();

// The night-sky dome, stored at 1/500 of its drawn size.
constexpr float kSkyDrawScale = 500.0f;
constexpr float kSkyStoredRadius = 3.6f;
ModelPackage BuildSky();

// The sleigh team, stored at twice the flown size (the flight scales it by 0.5).
ModelPackage BuildSleighTeam();

// The scene's texture package: lump 0 a note, lumps 1..6 the banner, title, subtitle, two
// greetings and the snowflake (element 0 is a placeholder: lump 0 is not an image).  Texts
// come from `contentDir`/banners.txt.  Empty, with the reason in `error`, when the texts or
// a font cannot be read.
std::vector<PackageImage> BuildSceneImages(const std::string& contentDir, std::string* error);

// A mono sound in [-1, 1]; looping sounds join their last sample to their first smoothly.
struct Sound {
    std::vector<float> samples;
    int rate = 44100;
};
Sound SynthBells();  // sleigh bells shaken to the gallop, a seamless loop
Sound SynthHoHoHo(); // a deep, jolly laugh of about two seconds
Sound SynthWind();   // wind with slow gusts, a seamless loop

} // namespace bake
