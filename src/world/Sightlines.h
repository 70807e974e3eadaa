// Lines through the city: whether a point is inside any building, where a segment first enters
// one, and whether one point sees another.  The camera places and guards its eye with these;
// the sleigh keeps its team out of the boxes.
#pragma once

#include "world/City.h"

namespace world {

// The building test of the world against every box of the city.
bool InsideAnyBuilding(const ONECITY& city, VECTOR3D p);

// The first point of the segment a -> b strictly inside box b, as a fraction of the way from
// a (0 when a is inside); -1 when the segment stays outside (touching a face is outside).
float SegmentEntry(const BUILDING_BOX& box, VECTOR3D a, VECTOR3D b);

// The earliest entry into any box of the city, or -1 when the segment stays outside them all.
float FirstEntry(const ONECITY& city, VECTOR3D a, VECTOR3D b);

// a sees b: no box lies between them.
inline bool ClearSight(const ONECITY& city, VECTOR3D a, VECTOR3D b) {
    return FirstEntry(city, a, b) < 0;
}

} // namespace world
