// Small helpers shared by the scene, world and model code: value builders, the frame-rate
// bookkeeping and the scene-wide light and fog set-up.  MakePoint and the angle wrap clamp
// come with the maths header, which the maths code uses too.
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
COLOUR MakeColour(float r, float g, float b, float a);
point2d Make2DPoint(float x, float y);

// Updates frameRate from fCount at most every 0.25 s of `now` (seconds); does nothing
// before now reaches 0.25.  Main thread only.
void CalcFrameRate(double now);

// Linear fog, colour (0.1, 0.1, 0.1, 1), start 50, end 500; does not enable fog.  The
// argument is ignored.  Needs a current OpenGL context.
void SetupFog(float unused);

// Light 0 at the eye (set while the model-view matrix is the identity), then enables
// lighting and light 0.  Needs a current OpenGL context.
void InitLights();
