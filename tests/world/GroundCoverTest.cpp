// What the flat ground is known to hide of the night sky: the covered disc found from the
// city's groups, and the height below which the sky cannot be seen past it.
#include "world/GroundCover.h"
#include "HeadlessGL.h"
#include "TempDir.h"
#include "WorldTestData.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

using worldtest::BoxSpec;

namespace {

struct GroundCover : tgtest::GLTest {
    tgtest::TempDir dir;
    SETTINGS settings;
    ONECITY city;
    void TearDown() override {
        city.Cleanup();
        tgtest::GLTest::TearDown();
    }
};

TEST_F(GroundCover, RadiusIsThatOfTheFlatGroundAboutTheOrigin) {
    const BoxSpec blended = {{0, 0, 0}, {2, 2, 2}, 10}; // the city's last group
    struct Case {
        const char* what;
        std::vector<BoxSpec> groups;
        float radius;
    } cases[] = {
        {"a square 400 wide about the origin",
         {{{-200, 0, -200}, {200, 0, 200}, 0}, blended},
         176.0f},
        {"the same square off the origin", {{{100, 0, 100}, {500, 0, 500}, 0}, blended}, 0.0f},
        {"ground raised off y = 0", {{{-200, 0.5f, -200}, {200, 0.5f, 200}, 0}, blended}, 0.0f},
        {"a ground wider than any city's (from a damaged package) is not trusted",
         {{{-1e7f, 0, -1e7f}, {1e7f, 0, 1e7f}, 0}, blended},
         0.0f},
        {"a building's flat floor does not count",
         {{{-50, 0, -50}, {50, 0, 50}, 9}, {{-300, 0, -300}, {300, 10, 300}, 2}, blended},
         32.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        city.Cleanup();
        ASSERT_TRUE(worldtest::WriteCity(dir.path(), c.groups));
        ASSERT_TRUE(worldtest::WriteSky(dir.path())); // only the sky's background needs it
        snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", dir.path().c_str());
        settings.BGTYPE = 1;
        ASSERT_TRUE(city.Setup(&settings));
        EXPECT_FLOAT_EQ(city.groundRadius, c.radius);
    }
}

// The eye is read back from the camera's matrix; a matrix that also scales gives none rather
// than a wrong one.
TEST_F(GroundCover, EyeComesFromARigidModelviewOnly) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(120, 45, -300, 0, 10, 0, 0, 1, 0);
    VECTOR3D eye;
    ASSERT_TRUE(CurrentEye(&eye));
    EXPECT_NEAR(eye.x, 120.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 45.0f, 1e-3f);
    EXPECT_NEAR(eye.z, -300.0f, 1e-3f);
    glScalef(2.0f, 2.0f, 2.0f);
    EXPECT_FALSE(CurrentEye(&eye));
    glLoadIdentity();
}

// From every eye the ground covers, the ray to the widest points of the dome at the returned
// height meets the ground inside the covered disc, and nothing is hidden when that cannot be
// known.
TEST(SkyHiddenBelow, TheGroundLiesInFrontOfEverySkyPointBelowIt) {
    const float ground = 1440.0f, dome = 1800.0f;
    EXPECT_FLOAT_EQ(SkyHiddenBelow(VECTOR3D(0, 100, 0), ground, dome), -25.0f);
    const VECTOR3D eyes[] = {{0, 10, 0},     {300, 150, -200}, {-900, 40, 900},
                             {1300, 100, 0}, {0, 2000, 10},    {700, 60, 1100}};
    for (const VECTOR3D& eye : eyes) {
        SCOPED_TRACE(testing::Message() << eye.x << "," << eye.y << "," << eye.z);
        const float y = SkyHiddenBelow(eye, ground, dome);
        ASSERT_LT(y, 0.0f);
        ASSERT_GT(y, -dome);
        for (int k = 0; k < 360; ++k) {
            const float a = float(k) * 3.14159265f / 180.0f;
            const VECTOR3D p(dome * std::cos(a), y, dome * std::sin(a));
            const float t = eye.y / (eye.y - p.y);
            const float x = eye.x + t * (p.x - eye.x), z = eye.z + t * (p.z - eye.z);
            EXPECT_LE(std::hypot(x, z), ground * 1.0001f) << "azimuth " << k;
        }
    }
    const struct {
        const char* what;
        VECTOR3D eye;
        float ground, dome;
    } unknown[] = {
        {"eye too low: the ground before the sky may be nearer than the near plane",
         {0, 9, 0},
         ground,
         dome},
        {"eye under the ground", {0, -50, 0}, ground, dome},
        {"eye beyond the covered ground", {1500, 100, 0}, ground, dome},
        {"dome no wider than the ground", {0, 100, 0}, ground, ground},
        {"no ground", {0, 100, 0}, 0.0f, dome},
        {"an eye that is not a number", {NAN, 100, 0}, ground, dome},
    };
    for (const auto& c : unknown) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(SkyHiddenBelow(c.eye, c.ground, c.dome), -1e29f);
    }
}

} // namespace
