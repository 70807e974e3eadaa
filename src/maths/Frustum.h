// The six planes of the current OpenGL view volume and visibility tests against them.
//
// Plane order is fixed: 0 right, 1 left, 2 bottom, 3 top, 4 far, 5 near.  Each plane is
// (nx, ny, nz, d), normalised so that nx*x + ny*y + nz*z + d is the signed distance of a
// point, positive inside.  Distances are single precision, summed ((nx*x + ny*y) + nz*z) + d.
// Main thread only; the extraction and IsOccluded read the current GL context.
#pragma once

#include "maths/NiftyMaths.h"

class FRUSTUM {
  public:
    // Meaningful only after an extraction; all zero before, so that nothing is inside.
    float planes[6][4] = {};

    // Fill planes from the current projection and modelview matrices.  Call after the
    // camera has set the modelview matrix of the frame.  Needs a current context.
    void ExtractFrustum();
    // The same for a symmetric perspective projection, reading five projection elements.
    void ExtractFrustumFaster();

    // True when p is strictly inside all six planes (a point on a plane is outside).
    bool PointInFrustum(VECTOR3D p);
    // 0 when the sphere is wholly outside a plane; else the near-plane distance of the
    // centre plus r.
    float SphereInFrustum(VECTOR3D centre, float r);
    // 0 when the sphere is wholly outside a plane; else the smallest plane distance of the
    // centre, capped at 9999 (may be negative for a sphere crossing a plane).
    float SphereInFrustum2(VECTOR3D centre, float r);
    // p moved along one axis onto plane 0..5; any other plane number gives (0, 0, 0).
    VECTOR3D PointAtEdgeOfFrustum(int plane, VECTOR3D p);
    // True when the sphere is not wholly outside plane 0..5; any other number gives false.
    bool SphereInsideSinglePlaneFrustum(int plane, VECTOR3D centre, float r);
    // True when the depth buffer holds something nearer than p at p's pixel.  Points that
    // project outside the viewport or behind the eye give false.  Needs a current context.
    bool IsOccluded(VECTOR3D p);
};

// The current projection and modelview matrices, column-major.  Needs a current context.
void ReadViewMatrices(float projection[16], float modelview[16]);
// projection x modelview, column-major: object coordinates to clip coordinates.
void ClipMatrix(const float projection[16], const float modelview[16], float clip[16]);
