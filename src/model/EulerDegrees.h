// Joint records and keyframes hold Euler angles in radians; the maths library takes degrees.
// Internal to the model library.
#pragma once

#include "maths/NiftyMaths.h"

// Each component times 180 / pi in double, rounded to float once.  Any time, any thread.
inline VECTOR3D RadiansToDegrees(VECTOR3D radians) {
    constexpr double kRadToDeg = 57.29577951308232;
    return VECTOR3D(static_cast<float>(radians.x * kRadToDeg),
                    static_cast<float>(radians.y * kRadToDeg),
                    static_cast<float>(radians.z * kRadToDeg));
}
