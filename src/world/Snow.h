// Records of the snowfall.  The snowfall's operations (SetupSnow, MoveSnow, DrawSnow) are members
// of MAINCLASS because they read the camera, the sleigh and the settings through the world.
#pragma once

#include "maths/NiftyMaths.h"

// One flake, relative to MAINCLASS::snowCentre.  Inside the snow cube when every component of
// pos lies strictly between -50 and 50.
struct SNOWFLAKE {
    VECTOR3D pos;      // relative to the cube's centre
    VECTOR3D vel;      // own drift, units per second; no component is ever 0
    float speedFactor; // multiplier of vel; starts at 1 and wanders
    float alpha;       // opacity; drawn only while above 0
};

// One interleaved vertex of the flake quads, handed to OpenGL client arrays (stride 36).
struct SNOWVERTEX {
    float x, y, z;    // world position
    float s, t;       // texture coordinate
    float r, g, b, a; // colour
};
static_assert(sizeof(SNOWVERTEX) == 36, "the vertex array's stride is 36 bytes");

// The snow cube's half side, and the hard limit on the flake count that set-up accepts.
constexpr float kSnowHalfSide = 50.0f;
constexpr int kMaxFlakes = 100000;
