// What the flat ground hides of the night sky.  The sky is drawn after the city and loses the
// depth test wherever the ground lies in front of it, yet a software rasteriser pays for every
// covered pixel of it all the same; the parts below a height the ground is known to hide from
// the eye need not be sent at all, and the picture stays the same.
#pragma once

#include "maths/NiftyMaths.h"

#include <vector>

class MS3D;

// Radius of the disc about the origin (in x and z) that the flat triangles (all three corners
// at y = 0) of the groups marked in include cover, checked on rings 16 units apart at every
// degree and less one ring for safety; 0 when the origin itself is not covered.  Triangles
// with a corner beyond 100,000 units (or not a number) count for nothing, and so does a ground
// too finely cut to check quickly.
float GroundCoverRadius(const MS3D& model, const std::vector<bool>& include);

// Height below which no point of a sky that lies within domeRadius of the y axis can be seen
// from eye, because the ground (covering groundRadius about the origin) is in front of it;
// SceneryChunks::kNothingHidden when nothing can be known hidden (the eye too low, off the
// covered ground or the dome no wider than the ground).
float SkyHiddenBelow(VECTOR3D eye, float groundRadius, float domeRadius);

// The eye of the current OpenGL modelview matrix, in the coordinates of the things drawn with
// it; false unless the matrix only rotates and moves (as the camera's does).  Needs a current
// context.
bool CurrentEye(VECTOR3D* eye);
