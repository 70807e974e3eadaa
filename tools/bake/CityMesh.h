// The city model's builder, shared by the files that make its parts: the ground, streets,
// buildings and roofs (CityModel.cpp) and the props and the blended glows (CityProps.cpp).
#pragma once

#include "CityLayout.h"
#include "Content.h"
#include "MeshBuilder.h"

#include <vector>

namespace bake::city {

inline constexpr float kFloor = 4.0f;
inline constexpr float kFacadeSpan = 32.0f; // world units across one facade texture
inline constexpr int kFacadeRows = 16; // rows of the facade texture; the last is the ground floor

// Normals longer than 1 brighten surfaces seen at a slant under the eye light (normals are
// not renormalised when drawn): the city reads as lit by the night, not by a torch.
inline constexpr float kFacadeNormal = 1.35f;
inline constexpr float kGroundNormal = 2.5f;
inline constexpr float kGlowNormal = 4.0f;

// Rectangles of the glow texture (material 10), see CityTextures.cpp.
inline constexpr UVRect kGlowWarm{0.0f, 0.0f, 0.5f, 0.5f};
inline constexpr UVRect kGlowRed{0.0f, 0.6875f, 0.25f, 0.9375f};
inline constexpr UVRect kGlowGreen{0.25f, 0.6875f, 0.5f, 0.9375f};
inline constexpr UVRect kGlowBlue{0.5f, 0.6875f, 0.75f, 0.9375f};
inline constexpr UVRect kGlowGold{0.75f, 0.6875f, 1.0f, 0.9375f};
inline constexpr UVRect kGlowString{0.0f, 0.5f, 1.0f, 0.625f}; // repeats along s

// Rectangles of the props texture (material 11).
inline constexpr UVRect kPropPine{0.0f, 0.0f, 0.5f, 0.5f};
inline constexpr UVRect kPropMetal{0.5f, 0.0f, 0.75f, 0.25f};
inline constexpr UVRect kPropLamp{0.75f, 0.0f, 1.0f, 0.25f};
inline constexpr UVRect kPropBark{0.5f, 0.25f, 0.75f, 0.5f};
inline constexpr UVRect kPropGold{0.75f, 0.25f, 1.0f, 0.5f};
inline constexpr UVRect kPropBulbs[4] = {{0.0f, 0.5f, 0.25f, 0.75f},
                                         {0.25f, 0.5f, 0.5f, 0.75f},
                                         {0.5f, 0.5f, 0.75f, 0.75f},
                                         {0.75f, 0.5f, 1.0f, 0.75f}};
inline constexpr UVRect kPropFir{0.0f, 0.75f, 0.5f, 1.0f};
inline constexpr UVRect kPropSnow{0.5f, 0.75f, 0.75f, 1.0f};

inline const UVRect kFull{};

// Places of the Christmas tree's bulbs: a spiral over the surfaces of its tiers.
inline constexpr int kTreeTiers = 6, kTreeBulbs = 80;
inline float TierBase(int k) {
    return 2.5f + k * 3.2f;
}
inline float TierRadius(int k) {
    return 8.0f - k * 1.2f;
}
inline constexpr float kTierHeight = 5.5f;

std::vector<Vec3> TreeBulbs(Vec3 base);

class CityMesh {
  public:
    explicit CityMesh(const CityLayout& layout) : L(layout) {}
    MS3DModelDesc Build();

  private:
    void Materials();
    void Ground();
    void Streets();
    void BuildingGroup(const Building& b, int index);
    // `floorHeight`: world units per row of windows (tall windows for a church).
    void Walls(float x0, float z0, float x1, float z1, float y0, float y1, bool groundFloor,
               Rng& rng, float floorHeight = kFloor);
    void Roofs();
    void RoofSlab(float x0, float z0, float x1, float z1, float y);
    void Gables(const Building& b);
    void GabledRoof(const Building& b);
    void Spire(const Building& b);
    void Props();
    void RoofBoxes(const Building& b, Rng& rng);
    void Pine(Vec3 base, float height, Rng& rng);
    void ChristmasTree(Vec3 base);
    void Lamp(const LampPost& lamp);
    void Glows();
    void StretchBuildingBoxes(const std::vector<int>& buildingGroups);
    void GlowCard(Vec3 centre, float size, const UVRect& rect);

    const CityLayout& L;
    MeshBuilder m;
};

} // namespace bake::city
