/*
 * Extracts the six frustum planes from the current OpenGL projection and modelview matrices and
 * tests points and spheres against them; IsOccluded tests one point against the depth buffer. One
 * of the Extract methods must run after the matrices are set and before any test, because every
 * test reads the planes member. Each plane holds a unit normal and an offset, so PlaneDistance
 * gives a signed distance that is positive inside.
 */
#include "maths/Frustum.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {

constexpr int kPlaneCount = 6;

float PlaneDistance(const float plane[4], VECTOR3D p) {
    return ((plane[0] * p.x + plane[1] * p.y) + plane[2] * p.z) + plane[3];
}

// Planes from the rows of the combined matrix, then normalised so distances are true.
void PlanesFromClip(const float k[16], float planes[6][4]) {
    // k is column-major, so k[c*4+r] is row r of column c. Each plane is the w row plus or minus
    // the x, y or z row.
    for (int c = 0; c < 4; ++c) {
        const float r0 = k[c * 4 + 0];
        const float r1 = k[c * 4 + 1];
        const float r2 = k[c * 4 + 2];
        const float r3 = k[c * 4 + 3];
        planes[0][c] = r3 - r0; // right
        planes[1][c] = r3 + r0; // left
        planes[2][c] = r3 + r1; // bottom
        planes[3][c] = r3 - r1; // top
        planes[4][c] = r3 - r2; // far
        planes[5][c] = r3 + r2; // near
    }
    for (int i = 0; i < kPlaneCount; ++i) {
        float* p = planes[i];
        // Dividing all four terms by the normal's length leaves the plane in place and makes its
        // distances metric.
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        p[0] /= length;
        p[1] /= length;
        p[2] /= length;
        p[3] /= length;
    }
}

} // namespace

void ReadViewMatrices(float projection[16], float modelview[16]) {
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
}

// Computes projection times modelview in OpenGL's column-major layout, so a single multiply by
// clip takes an object point into clip space.
void ClipMatrix(const float projection[16], const float modelview[16], float clip[16]) {
    const float* p = projection;
    const float* m = modelview;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            clip[4 * i + j] = m[4 * i] * p[j] + m[4 * i + 1] * p[4 + j] + m[4 * i + 2] * p[8 + j] +
                              m[4 * i + 3] * p[12 + j];
        }
    }
}

void FRUSTUM::ExtractFrustum() {
    float proj[16];
    float model[16];
    ReadViewMatrices(proj, model);

    float clip[16];
    ClipMatrix(proj, model, clip);
    PlanesFromClip(clip, planes);
}

void FRUSTUM::ExtractFrustumFaster() {
    float proj[16];
    float model[16];
    ReadViewMatrices(proj, model);

    // A symmetric perspective projection has only these five elements non-zero.
    float clip[16];
    for (int i = 0; i < 4; ++i) {
        // All other projection elements are taken as zero. For gluPerspective proj[11] is -1, so
        // the w row becomes the negated z row of the modelview.
        clip[4 * i] = model[4 * i] * proj[0];
        clip[4 * i + 1] = model[4 * i + 1] * proj[5];
        clip[4 * i + 2] = model[4 * i + 2] * proj[10] + model[4 * i + 3] * proj[14];
        clip[4 * i + 3] = model[4 * i + 2] * proj[11];
    }
    PlanesFromClip(clip, planes);
}

bool FRUSTUM::PointInFrustum(VECTOR3D p) {
    for (int i = 0; i < kPlaneCount; ++i) {
        // A point lying exactly on a plane counts as outside.
        if (PlaneDistance(planes[i], p) <= 0.0f)
            return false;
    }
    return true;
}

float FRUSTUM::SphereInFrustum(VECTOR3D centre, float r) {
    float d = 0.0f;
    for (int i = 0; i < kPlaneCount; ++i) {
        d = PlaneDistance(planes[i], centre);
        if (d <= -r)
            return 0.0f;
    }
    // Example: a near-plane distance of 3 with r of 2 returns 5, while a sphere fully outside any
    // plane returns 0.
    return d + r; // d is the near plane's distance
}

float FRUSTUM::SphereInFrustum2(VECTOR3D centre, float r) {
    // Returns the smallest signed distance over all planes, which is negative for a sphere that
    // straddles a plane; 9999 caps it when every plane is farther away.
    float nearest = 9999.0f;
    for (int i = 0; i < kPlaneCount; ++i) {
        const float d = PlaneDistance(planes[i], centre);
        if (d <= -r)
            return 0.0f;
        if (d < nearest)
            nearest = d;
    }
    return nearest;
}

VECTOR3D FRUSTUM::PointAtEdgeOfFrustum(int plane, VECTOR3D p) {
    // Solves the plane equation for one coordinate and keeps the other two from p: x for right and
    // left, y for bottom and top, z for far and near.
    if (plane < 0 || plane >= kPlaneCount)
        return VECTOR3D(0.0f, 0.0f, 0.0f);
    const float* n = planes[plane];
    VECTOR3D r = p;
    if (plane <= 1)
        r.x = -((n[1] * p.y + n[3]) + n[2] * p.z) / n[0];
    else if (plane <= 3)
        r.y = -((n[2] * p.z + n[3]) + n[0] * p.x) / n[1];
    else
        r.z = -((n[1] * p.y + n[3]) + n[0] * p.x) / n[2];
    return r;
}

bool FRUSTUM::SphereInsideSinglePlaneFrustum(int plane, VECTOR3D centre, float r) {
    // An unknown plane number would read outside the table.
    if (plane < 0 || plane >= kPlaneCount)
        return false;
    // True when the sphere lies at least partly on the inside of that one plane.
    return PlaneDistance(planes[plane], centre) > -r;
}

bool FRUSTUM::IsOccluded(VECTOR3D p) {
    GLint viewport[4];
    GLdouble model[16];
    GLdouble proj[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);

    // Behind the eye (clip w <= 0) the projection folds over; there is no pixel to test.
    const double px = p.x, py = p.y, pz = p.z;
    double eye[4];
    // The modelview is applied here by hand only to get clip w, which gluProject does not return.
    for (int r = 0; r < 4; ++r)
        eye[r] = model[r] * px + model[4 + r] * py + model[8 + r] * pz + model[12 + r];
    const double clipW =
        proj[3] * eye[0] + proj[7] * eye[1] + proj[11] * eye[2] + proj[15] * eye[3];
    if (!(clipW > 0.0))
        return false;

    GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
    if (gluProject(px, py, pz, model, proj, viewport, &wx, &wy, &wz) != GL_TRUE)
        return false;
    const int ix = static_cast<int>(wx);
    const int iy = static_cast<int>(wy);
    // Outside the viewport the pixel may lie outside the drawable, where reads are undefined.
    if (!(wx >= viewport[0] && wy >= viewport[1] && ix < viewport[0] + viewport[2] &&
          iy < viewport[1] + viewport[3]))
        return false;

    GLfloat depth = 1.0f;
    // Reads the depth already in the buffer at that pixel, so the answer depends on what has been
    // drawn so far; a point deeper than that value is hidden.
    glReadPixels(ix, iy, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return wz > static_cast<double>(depth);
}
