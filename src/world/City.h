// The static scenery: the city model in blocks of buildings and chunks of everything else, the
// night sky (for that background) in chunks of its own, and an axis-aligned box per building for
// collisions and camera placing.
#pragma once

#include "maths/NiftyMaths.h"
#include "world/CityBlocks.h"
#include "world/OcclusionGrid.h"
#include "world/SceneryChunks.h"

#include <cstdint>

class MS3D;
struct SETTINGS;
struct Texture;

// The box of one building.  Reaches down (or up) to the ground plane y = 0.
struct BUILDING_BOX {
    VECTOR3D maxCorner; // largest x, y, z of the building's vertices; y never below 0
    VECTOR3D minCorner; // smallest x, y, z; y never above 0
    VECTOR3D centre;    // (maxCorner + minCorner) / 2
};

// The one inside-a-building rule of the world: strictly inside in x and z and strictly below
// the roof; there is no lower bound, so a point under the ground beneath a roof is inside.
inline bool InsideBuilding(const BUILDING_BOX& b, VECTOR3D p) {
    return b.maxCorner.y > p.y && b.maxCorner.x > p.x && p.x > b.minCorner.x &&
           b.maxCorner.z > p.z && p.z > b.minCorner.z;
}

class ONECITY {
  public:
    ONECITY() = default;
    ~ONECITY() = default; // the world calls Cleanup before deleting the city
    ONECITY(const ONECITY&) = delete;
    ONECITY& operator=(const ONECITY&) = delete;

    // Once, with the scene's context current.  Loads "c.qpk" (and "b1.qpk" when BGTYPE is not
    // 0), builds the boxes, blocks and chunks.  False when a package does not load, breaks
    // the city's layout rules, or memory runs out; what was made stays for Cleanup.
    bool Setup(SETTINGS* settings);
    // Every frame after Setup succeeded: the sky when bgType > 0, then the city (drawn as open
    // sky, opaque city, the rest of the sky, blended city, which gives the same pixels).
    void Draw(int bgType);
    // Releases models, textures, boxes, blocks and chunks; safe to call again.
    void Cleanup();

    MS3D* model = nullptr;             // the city model; released once Setup has built from it
    CityBlocks blocks;                 // the buildings, drawn by visible blocks nearest first
    SceneryChunks scenery;             // the other opaque groups, drawn by visible chunks
    SceneryChunks glow;                // its blended pass (the last group), by visible chunks
    Texture* textures = nullptr;       // the city package's textures, material order
    int32_t textureCount = 0;          // entries of textures
    Texture* skyTextures = nullptr;    // the sky package's textures; none for the fog background
    SceneryChunks sky;                 // the night sky's dome, by visible chunks; empty for fog
    OcclusionGrid occlusion;           // what the frame's buildings hide
    float groundRadius = 0.0f;         // the flat ground covers this much about the origin
    float skyRadius = 0.0f;            // the dome's farthest corner from the y axis
    int32_t numBuildings = 0;          // entries of buildings
    BUILDING_BOX* buildings = nullptr; // one box per building group, in group order

  private:
    // The sky's chunks `among` those the frame's buildings stand in front of or not, below
    // hiddenBelow left out; with the depth test as the caller set it.
    void DrawSky(float hiddenBelow, SceneryChunks::Among among);
};
