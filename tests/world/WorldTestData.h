// Small model packages and sound files for the world tests, written with the project's own
// writers into a temporary folder.
#pragma once

#include "maths/NiftyMaths.h"
#include "model/MS3DWriter.h"

#include <string>
#include <vector>

namespace worldtest {

// One building-like group: an axis-aligned box from lo to hi, with the given material.
struct BoxSpec {
    VECTOR3D lo;
    VECTOR3D hi;
    int materialIndex;
};

// Appends a closed box (8 vertices, 12 triangles) as one group.
void AddBoxGroup(MS3DModelDesc* model, const BoxSpec& box);

// Writes a model package: lump 0 the model, then `textureCount` small TGA textures.
bool WritePackage(const std::string& path, const MS3DModelDesc& model, int textureCount);

// "c.qpk" with the given groups (in order) and `textureCount` textures (the city needs 11).
bool WriteCity(const std::string& dir, const std::vector<BoxSpec>& groups, int textureCount = 11);
// "b1.qpk": a small sky box.
bool WriteSky(const std::string& dir);
// "s.qpk": a small sleigh of three groups and one animated joint (frames 0 to 30 at 24 fps).
bool WriteSleigh(const std::string& dir);
// "bells.wav", "hohoho.wav", "wind.wav": short 8-bit mono WAV files (skip one by name).
bool WriteSounds(const std::string& dir, const std::string& skip = "");

} // namespace worldtest

#include "world/City.h"
#include "world/MainClass.h"
#include "world/Settings.h"
#include "world/Sleigh.h"

namespace worldtest {

// A box with its centre filled in.
BUILDING_BOX Box(VECTOR3D lo, VECTOR3D hi);

// A world with a hand-made city (boxes only, no model) and a sleigh without a model: enough
// for the camera, the collision test, the flight and the snowfall, with no files or OpenGL.
struct BareWorld {
    explicit BareWorld(const std::vector<BUILDING_BOX>& boxes = {});
    void SetBoxes(const std::vector<BUILDING_BOX>& boxes);
    SETTINGS settings;
    MAINCLASS world;
    ONESLEIGH& sleigh() { return *world.sleigh; }
    ONECAMERA& camera() { return world.camera; }
};

// The first seed from `from` whose first rand() % 5 equals `mode`.
unsigned SeedForFirstView(int mode, unsigned from = 1);

} // namespace worldtest
