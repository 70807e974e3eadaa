// A small resource directory for the scene driver tests: the scene texture package written
// with the archive and TGA writers, and (through the world tests' writers) a tiny city and
// sleigh so that the world sets up.
#pragma once

#include <string>

namespace scenetest {

struct Rgb {
    unsigned char r, g, b;
};

// Solid colour of each image of the package, by lump (lump 0 is not an image).
constexpr Rgb kImageColour[7] = {
    {0, 0, 0},       // 0 unused
    {255, 0, 0},     // 1 corner banner
    {255, 0, 255},   // 2 intro title
    {0, 255, 255},   // 3 intro subtitle
    {0, 0, 255},     // 4 centre banner
    {255, 255, 0},   // 5 centre banner
    {255, 255, 255}, // 6 snowflake
};

// Writes "quillon.trinketry" into `dir`: lump 0 plain data, lumps 1 .. lumps-1 opaque 8 x 8
// TGA images in the colours above.
bool WriteScenePackage(const std::string& dir, int lumps = 7);

// Writes "c.qpk", "s.qpk" and, with the sky, "b1.qpk" into `dir`.
bool WriteWorld(const std::string& dir, bool withSky);

} // namespace scenetest
