#include "maths/Frustum.h"

#include "HeadlessGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {

class FrustumTest : public tgtest::GLTest {};

float Dist(const FRUSTUM& f, int plane, VECTOR3D p) {
    const float* n = f.planes[plane];
    return ((n[0] * p.x + n[1] * p.y) + n[2] * p.z) + n[3];
}

TEST(FrustumBeforeExtraction, NothingIsInside) {
    FRUSTUM f;
    EXPECT_FALSE(f.PointInFrustum(VECTOR3D(0, 0, 0)));
    EXPECT_EQ(f.SphereInFrustum(VECTOR3D(0, 0, 0), 0.0f), 0.0f);
}

TEST_F(FrustumTest, IdentityMatricesGiveTheUnitCube) {
    FRUSTUM f;
    f.ExtractFrustum();
    const float expected[6][4] = {{-1, 0, 0, 1}, {1, 0, 0, 1},  {0, 1, 0, 1},
                                  {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(f.planes[i][c], expected[i][c]) << "plane " << i << " component " << c;
    EXPECT_TRUE(f.PointInFrustum(VECTOR3D(0, 0, 0)));
    EXPECT_FALSE(f.PointInFrustum(VECTOR3D(1, 0, 0))); // on a plane is outside
    EXPECT_FALSE(f.PointInFrustum(VECTOR3D(0, 0, -1.5f)));
}

TEST_F(FrustumTest, PerspectiveWithCamera) {
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45.0, 4.0 / 3.0, 1.0, 600.0);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(10, 5, 50, 10, 5, 0, 0, 1, 0); // looking down -z from z = 50

    FRUSTUM full;
    full.ExtractFrustum();
    FRUSTUM fast;
    fast.ExtractFrustumFaster();
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(full.planes[i][c], fast.planes[i][c], 1e-4f) << i << "," << c;

    for (FRUSTUM* f : {&full, &fast}) {
        for (int i = 0; i < 6; ++i) {
            const float* n = f->planes[i];
            EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-6f);
        }
        EXPECT_TRUE(f->PointInFrustum(VECTOR3D(10, 5, 0)));
        EXPECT_FALSE(f->PointInFrustum(VECTOR3D(10, 5, 60)));   // behind the eye
        EXPECT_FALSE(f->PointInFrustum(VECTOR3D(10, 5, -600))); // beyond the far plane
        EXPECT_FALSE(f->PointInFrustum(VECTOR3D(200, 5, 0)));   // far to the right
        // Near plane 1 unit in front of the eye, far plane 600: true signed distances.
        EXPECT_NEAR(Dist(*f, 5, VECTOR3D(10, 5, 0)), 49.0f, 1e-3f);
        EXPECT_NEAR(Dist(*f, 4, VECTOR3D(10, 5, 0)), 550.0f, 1e-2f);
        // SphereInFrustum returns the near distance plus r.
        EXPECT_NEAR(f->SphereInFrustum(VECTOR3D(10, 5, 0), 2.0f), 51.0f, 1e-3f);
    }
    // A sphere behind the eye but reaching past the near plane is partly visible.
    EXPECT_GT(full.SphereInFrustum(VECTOR3D(10, 5, 52), 10.0f), 0.0f);
    EXPECT_EQ(full.SphereInFrustum(VECTOR3D(10, 5, 52), 1.0f), 0.0f);
}

TEST_F(FrustumTest, SphereTests) {
    FRUSTUM f;
    f.ExtractFrustum(); // unit cube
    // Touching plane 0 (x = 1) from outside: dist is exactly -r.
    EXPECT_EQ(f.SphereInFrustum(VECTOR3D(2, 0, 0), 1.0f), 0.0f);
    EXPECT_EQ(f.SphereInFrustum2(VECTOR3D(2, 0, 0), 1.0f), 0.0f);
    EXPECT_FALSE(f.SphereInsideSinglePlaneFrustum(0, VECTOR3D(2, 0, 0), 1.0f));
    EXPECT_TRUE(f.SphereInsideSinglePlaneFrustum(0, VECTOR3D(2, 0, 0), 1.5f));
    // Crossing a plane: the smallest distance is negative.
    EXPECT_FLOAT_EQ(f.SphereInFrustum2(VECTOR3D(1.25f, 0, 0), 0.5f), -0.25f);
    EXPECT_FLOAT_EQ(f.SphereInFrustum2(VECTOR3D(0, 0.5f, 0), 0.1f), 0.5f);
    // Unknown plane numbers neither read outside the table nor claim visibility.
    EXPECT_FALSE(f.SphereInsideSinglePlaneFrustum(6, VECTOR3D(0, 0, 0), 1.0f));
    EXPECT_FALSE(f.SphereInsideSinglePlaneFrustum(-1, VECTOR3D(0, 0, 0), 1.0f));
}

TEST_F(FrustumTest, SphereInFrustum2IsCappedInAHugeFrustum) {
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1e5, 1e5, -1e5, 1e5, -1e5, 1e5);
    glMatrixMode(GL_MODELVIEW);
    FRUSTUM f;
    f.ExtractFrustum();
    EXPECT_EQ(f.SphereInFrustum2(VECTOR3D(0, 0, 0), 1.0f), 9999.0f);
}

TEST_F(FrustumTest, PointAtEdge) {
    FRUSTUM f;
    f.ExtractFrustum(); // unit cube
    struct Case {
        int plane;
        VECTOR3D expected;
    };
    const VECTOR3D p(0.25f, 0.5f, -0.5f);
    const Case cases[] = {{0, {1, 0.5f, -0.5f}},  {1, {-1, 0.5f, -0.5f}}, {2, {0.25f, -1, -0.5f}},
                          {3, {0.25f, 1, -0.5f}}, {4, {0.25f, 0.5f, 1}},  {5, {0.25f, 0.5f, -1}},
                          {6, {0, 0, 0}},         {-1, {0, 0, 0}}};
    for (const Case& c : cases) {
        const VECTOR3D r = f.PointAtEdgeOfFrustum(c.plane, p);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << "plane " << c.plane;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << "plane " << c.plane;
        EXPECT_FLOAT_EQ(r.z, c.expected.z) << "plane " << c.plane;
    }
}

TEST_F(FrustumTest, IsOccludedReadsTheDepthBuffer) {
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    ASSERT_GT(depthBits, 0) << "the shared context has no depth buffer";

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    // A wall across the whole view at NDC z = 0 (window depth 0.5).
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glFinish();

    FRUSTUM f;
    EXPECT_TRUE(f.IsOccluded(VECTOR3D(0, 0, 0.5f)));   // behind the wall
    EXPECT_FALSE(f.IsOccluded(VECTOR3D(0, 0, -0.5f))); // in front of it
    EXPECT_FALSE(f.IsOccluded(VECTOR3D(3, 0, 0.5f)));  // outside the viewport
    EXPECT_FALSE(f.IsOccluded(VECTOR3D(0, -1.5f, 0.5f)));

    // Behind the eye of a perspective view there is no pixel to read.
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45.0, 4.0 / 3.0, 1.0, 600.0);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_FALSE(f.IsOccluded(VECTOR3D(0, 0, 5)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
