// Small single-precision vector helpers and the clamped goal-following ease shared by the
// camera and the sleigh.  Internal to the world.
#pragma once

#include "maths/NiftyMaths.h"

namespace world {

inline VECTOR3D Add(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline VECTOR3D Sub(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline VECTOR3D Mul(VECTOR3D v, float s) {
    return VECTOR3D(v.x * s, v.y * s, v.z * s);
}

// value += ((goal - value) * dtf) * rate in single precision.  The factor dt * rate is held
// at 1: the frame clock allows steps of up to 2 s, and an unclamped factor above 2 would
// swing the value further from its goal every frame.  A step that long lands on the goal.
inline void EaseF(float& value, float goal, float dtf, float rate) {
    if (static_cast<double>(dtf) * rate >= 1.0)
        value = goal;
    else
        value += ((goal - value) * dtf) * rate;
}

inline void EaseV(VECTOR3D& value, VECTOR3D goal, float dtf, float rate) {
    EaseF(value.x, goal.x, dtf, rate);
    EaseF(value.y, goal.y, dtf, rate);
    EaseF(value.z, goal.z, dtf, rate);
}

// The same ease computed in double and stored back as float (the sleigh's speed, turn rate
// and roll decay).
inline void EaseD(float& value, double goal, double dt, double rate) {
    if (dt * rate >= 1.0)
        value = static_cast<float>(goal);
    else
        value = static_cast<float>(value + (goal - value) * dt * rate);
}

} // namespace world
