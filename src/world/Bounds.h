// An axis-aligned box grown point by point, and the sphere around it that the view volume is
// tested against (the city's blocks and scenery chunks).
#pragma once

#include "maths/NiftyMaths.h"

#include <algorithm>
#include <cmath>

struct Bounds {
    VECTOR3D lo{1e30f, 1e30f, 1e30f};
    VECTOR3D hi{-1e30f, -1e30f, -1e30f};

    bool empty() const { return lo.x > hi.x; }
    void Add(VECTOR3D p) {
        lo = VECTOR3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = VECTOR3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    void Add(const Bounds& b) {
        if (!b.empty()) {
            Add(b.lo);
            Add(b.hi);
        }
    }
    // True when the box is at most span wide in x and in z.
    bool Within(float span) const { return hi.x - lo.x <= span && hi.z - lo.z <= span; }
    VECTOR3D Centre() const {
        return VECTOR3D((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    }
    // Half the box's diagonal: the radius of the sphere about Centre that holds it.
    float Radius() const {
        const float hx = (hi.x - lo.x) * 0.5f, hy = (hi.y - lo.y) * 0.5f, hz = (hi.z - lo.z) * 0.5f;
        return std::sqrt(hx * hx + hy * hy + hz * hz);
    }
};
