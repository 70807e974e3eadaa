// Where things stand in the night city: streets, crossings, buildings, lamps and trees.
// Pure data, no geometry: CityModel.cpp turns it into the model.
#pragma once

#include "BakeMath.h"

#include <vector>

namespace bake {

struct Building {
    float x0, z0, x1, z1; // footprint; sides are whole multiples of 4 units
    float height;         // roof height, a multiple of 4 (20..120)
    float baseHeight = 0; // > 0: a podium of this height with a tower set back by `inset`
    float inset = 0;
    int style = 1;            // facade material 1..7
    bool antenna = false;     // warning light on top
    bool lights = false;      // a string of coloured lights under the eaves
    bool tallWindows = false; // rows of windows 2.5 floors high, no shop floor (the church)
    float spire = 0;          // > 0: a pointed roof rising this far above `height`
    float ridge = 0;          // > 0: a gabled roof rising this far above `height`, ridge along
                              // the longer side (the gable ends belong to the facade)
    float CentreX() const { return (x0 + x1) / 2; }
    float CentreZ() const { return (z0 + z1) / 2; }
};

struct StreetSegment {
    bool alongX;  // runs along x (at z = centre) or along z (at x = centre)
    float centre; // the fixed coordinate of its middle line
    float width;
    float a, b; // extent along its direction, a < b
};

struct Crossing {
    float x0, z0, x1, z1;
};

struct LampPost {
    float x, z;
    Vec3 arm; // unit direction from the post towards the road
};

struct Tree {
    float x, z, height;
};

struct CityLayout {
    std::vector<StreetSegment> segments;
    std::vector<Crossing> crossings;
    std::vector<Building> buildings;
    std::vector<LampPost> lamps;
    std::vector<Tree> trees;
    float plazaX = 0, plazaZ = 0; // the Christmas tree
};

CityLayout MakeCityLayout();

} // namespace bake
