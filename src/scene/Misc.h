// Small helpers shared by the scene, world, model and maths code: value builders, the angle
// wrap, the frame-rate bookkeeping and the scene-wide light and fog set-up.
#pragma once

#include "maths/NiftyMaths.h"

struct point2d {
    float x;
    float y;
};

// Four floats in the order red, green, blue, alpha (the layout glColor4fv / glFogfv take).
struct COLOUR {
    float r;
    float g;
    float b;
    float a;
};

// Frame-rate bookkeeping, process-wide; all start at 0.  Only CalcFrameRate writes them
// (fCount is advanced by whoever counts frames).
extern int fCount;
extern double frameRate;
extern double lastcountTime;
extern int lastcountFrame;

// Pure value builders: any time, any thread.
VECTOR3D MakePoint(float x, float y, float z);
COLOUR MakeColour(float r, float g, float b, float a);
point2d Make2DPoint(float x, float y);

// Wraps value by steps of high: adds high while low > value, then subtracts high while
// value >= high.  With low 0 this brings an angle into [0, high).  Needs a finite value and
// high > 0; never fails.
double clamp(double value, double low, double high);

// Updates frameRate from fCount at most every 0.25 s of `now` (seconds); does nothing
// before now reaches 0.25.  Main thread only.
void CalcFrameRate(double now);

// Linear fog, colour (0.1, 0.1, 0.1, 1), start 50, end 500; does not enable fog.  The
// argument is ignored.  Needs a current OpenGL context.
void SetupFog(float unused);

// Light 0 at the eye (set while the model-view matrix is the identity), then enables
// lighting and light 0.  Needs a current OpenGL context.
void InitLights();
