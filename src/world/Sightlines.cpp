#include "world/Sightlines.h"

#include <algorithm>

namespace world {

bool InsideAnyBuilding(const ONECITY& city, VECTOR3D p) {
    for (int i = 0; i < city.numBuildings; ++i)
        if (InsideBuilding(city.buildings[i], p))
            return true;
    return false;
}

namespace {

// Narrows [t0, t1] to the fractions of the way at which a + t d lies strictly between lo and
// hi on one axis.  False when no such fraction is left.
bool Slab(float a, float d, float lo, float hi, float& t0, float& t1) {
    if (d == 0)
        return a > lo && a < hi;
    float ta = (lo - a) / d, tb = (hi - a) / d;
    if (ta > tb)
        std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 < t1;
}

} // namespace

float SegmentEntry(const BUILDING_BOX& box, VECTOR3D a, VECTOR3D b) {
    if (InsideBuilding(box, a))
        return 0;
    float t0 = 0, t1 = 1;
    const VECTOR3D d(b.x - a.x, b.y - a.y, b.z - a.z);
    // No floor to a box: below the roof counts, however deep.
    if (!Slab(a.x, d.x, box.minCorner.x, box.maxCorner.x, t0, t1) ||
        !Slab(a.z, d.z, box.minCorner.z, box.maxCorner.z, t0, t1) ||
        !Slab(a.y, d.y, -1e30f, box.maxCorner.y, t0, t1))
        return -1;
    return t0;
}

float FirstEntry(const ONECITY& city, VECTOR3D a, VECTOR3D b) {
    float first = -1;
    for (int i = 0; i < city.numBuildings; ++i) {
        const float t = SegmentEntry(city.buildings[i], a, b);
        if (t >= 0 && (first < 0 || t < first))
            first = t;
    }
    return first;
}

} // namespace world
