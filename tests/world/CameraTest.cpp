// The automatic camera: view choice, the fixed views' placing and lift, leaving buildings,
// the clamped ease and the view transform.
#include "HeadlessGL.h"
#include "WorldTestData.h"
#include "world/Sightlines.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using worldtest::BareWorld;
using worldtest::Box;
using worldtest::SeedForFirstView;

namespace {

struct Camera : tgtest::GLTest {
    void SetUp() override {
        tgtest::GLTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Makes the next Move choose a view, with rand() seeded so that the choice is `mode`.
    static void ChooseNext(BareWorld& w, int mode) {
        srand(SeedForFirstView(mode));
        w.camera().modeTimer = 0.001f;
        glLoadIdentity();
        w.camera().Move(0.01, &w.world);
    }
};

TEST_F(Camera, StartsInTheRiderViewFromTheConstructorValues) {
    ONECAMERA c;
    EXPECT_TRUE(CompareVectors(c.pos, VECTOR3D(0, 50, 300)));
    EXPECT_TRUE(CompareVectors(c.target, VECTOR3D(0, 100, 0)));
    EXPECT_EQ(c.mode, 0);
    EXPECT_EQ(c.modeTimer, 10.0f);
    EXPECT_EQ(c.settleTimer, 1.0f);
    BareWorld w;
    for (int i = 0; i < 99; ++i) {
        glLoadIdentity();
        w.camera().Move(0.1, &w.world);
        ASSERT_EQ(w.camera().mode, 0);
        ASSERT_FALSE(w.camera().modeChanged);
    }
}

TEST_F(Camera, EveryViewCanBeChosenAndModeChangedMarksOnlyANewOne) {
    BareWorld w({Box({50, 0, 50}, {60, 40, 60})});
    for (int mode = 0; mode < 5; ++mode) {
        const int old = w.camera().mode;
        ChooseNext(w, mode);
        EXPECT_EQ(w.camera().mode, mode);
        EXPECT_EQ(w.camera().modeChanged, mode != old);
        EXPECT_GE(w.camera().modeTimer, 9.99f);
        EXPECT_LE(w.camera().modeTimer, 19.0f);
        EXPECT_EQ(w.camera().settleTimer, 1.0f);
        glLoadIdentity();
        w.camera().Move(0.01, &w.world);
        EXPECT_FALSE(w.camera().modeChanged);
    }
}

TEST_F(Camera, RooftopStandsFiveAboveARoof) {
    const std::vector<BUILDING_BOX> boxes = {Box({-200, 0, -200}, {-180, 40, -180}),
                                             Box({100, 0, 100}, {130, 70, 120})};
    BareWorld w(boxes);
    ChooseNext(w, kRooftopView);
    const VECTOR3D eye = w.camera().pos;
    bool onARoof = false;
    for (const BUILDING_BOX& b : boxes)
        onARoof |= eye.x == b.centre.x && eye.z == b.centre.z && eye.y == b.maxCorner.y + 5;
    EXPECT_TRUE(onARoof);
    EXPECT_TRUE(CompareVectors(w.camera().goalPos, eye));
}

TEST_F(Camera, RooftopWithoutBuildingsWatchesFromTheStreet) {
    BareWorld w;
    ChooseNext(w, kRooftopView);
    const VECTOR3D eye = w.camera().pos;
    EXPECT_EQ(eye.y, 25);
    EXPECT_LE(std::fabs(eye.x), 400);
    EXPECT_LE(std::fabs(eye.z), 400);
    EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.z));
}

TEST_F(Camera, StreetPointInsideBuildingsIsLiftedAboveEachRoof) {
    // Two buildings covering the whole street area: 25 -> 65 (first roof) -> 85 (second).
    BareWorld w({Box({-500, 0, -500}, {500, 60, 500}), Box({-500, 0, -500}, {500, 80, 500})});
    ChooseNext(w, kStreetView);
    EXPECT_EQ(w.camera().goalPos.y, 85);
    // The eye itself jumps there: it never glides up through the walls.
    EXPECT_EQ(w.camera().pos.y, 85);
    EXPECT_TRUE(w.camera().cut);
}

// An eye that finds itself inside a building (here put there by hand) has lost the team: it
// moves out, in the same view, before the view would end.
TEST_F(Camera, AnEyeInsideABuildingMovesOutWithinTheView) {
    BareWorld w({Box({-500, 0, -500}, {500, 60, 500})});
    ONECAMERA& c = w.camera();
    c.mode = kStreetView;
    c.pos = c.goalPos = VECTOR3D(0, 25, 0);
    c.modeTimer = 15;
    c.settleTimer = 1;
    for (int i = 0; i < 5; ++i)
        c.Move(0.1, &w.world);
    EXPECT_EQ(c.mode, kStreetView);
    EXPECT_GT(c.modeTimer, 0);
    EXPECT_FALSE(InsideBuilding(w.world.city->buildings[0], c.pos));
    EXPECT_GT(c.pos.y, 60);
}

// Of the fixed views' picks, one that sees the sleigh is kept over nearer ones that do not:
// a roof on the far side of a tall wall that stands between it and the sleigh never wins.
TEST_F(Camera, FixedViewsPickAnEyeThatSeesTheSleigh) {
    const std::vector<BUILDING_BOX> boxes = {
        Box({-40, 0, -200}, {-35, 300, 200}), // the wall
        Box({-62, 0, -45}, {-59, 20, -42}),   // a low roof behind it, near the sleigh
        Box({60, 0, -60}, {70, 90, -50})};    // one roof in the clear
    const auto chooseUntil = [](BareWorld& w, int mode) {
        for (int i = 0; i < 500 && (w.camera().mode != mode || !w.camera().cut); ++i) {
            w.camera().modeTimer = 0.001f;
            glLoadIdentity();
            w.camera().Move(0.01, &w.world);
        }
        return w.camera().mode == mode;
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        BareWorld w(boxes);
        w.sleigh().dir = VECTOR3D(0, 0, -1);
        w.sleigh().speed = 40;
        srand(seed);
        ASSERT_TRUE(chooseUntil(w, kRooftopView));
        EXPECT_TRUE(CompareVectors(w.camera().pos, VECTOR3D(65, 95, -55)))
            << seed << ": " << w.camera().pos.x << " " << w.camera().pos.y << " "
            << w.camera().pos.z;
        ASSERT_TRUE(chooseUntil(w, kStreetView));
        EXPECT_TRUE(world::ClearSight(*w.world.city, w.camera().pos, w.sleigh().pos)) << seed;
        EXPECT_LE(DistanceBetweenVectors(w.camera().pos, w.sleigh().pos), 150.0 * 150.0);
    }
}

// The orbit's circle is cut short by the ground and by walls; the eye never crosses a wall.
TEST_F(Camera, OrbitStaysAboveTheGroundAndOnTheTeamsSideOfWalls) {
    BareWorld w({Box({-100, 0, 5}, {100, 200, 8})}); // a wall just ahead of the sleigh
    w.sleigh().pos = VECTOR3D(0, 25, 0);
    ChooseNext(w, kOrbitView);
    ONECAMERA& c = w.camera();
    VECTOR3D last = c.pos;
    for (int i = 0; i < 35 * 30; ++i) {
        glLoadIdentity();
        c.Move(1.0 / 35, &w.world);
        ASSERT_GE(c.goalPos.y, 2.0f) << i;
        ASSERT_GE(c.pos.y, 2.0f) << i;
        ASSERT_LT(c.goalPos.z, 5.0f) << i;
        ASSERT_FALSE(InsideBuilding(w.world.city->buildings[0], c.pos)) << i;
        if (!c.cut) {
            ASSERT_LT(world::FirstEntry(*w.world.city, last, c.pos), 0.0f) << i;
        }
        last = c.pos;
    }
}

TEST_F(Camera, EaseIsHeldAtTheGoalForLongSteps) {
    BareWorld w;
    ONECAMERA& c = w.camera();
    c.Move(0.1, &w.world); // halfway
    const VECTOR3D rider(0, 102, 0);
    EXPECT_NEAR(c.pos.y, 50 + (102 - 50) * 0.5f, 1e-3);
    for (const double dt : {0.2, 0.5, 2.0}) {
        c.pos = VECTOR3D(0, 50, 100); // in sight of the sleigh: no cut
        c.lostTimer = 0;
        c.Move(dt, &w.world);
        EXPECT_TRUE(CompareVectors(c.pos, c.goalPos)) << dt;
        EXPECT_TRUE(CompareVectors(c.target, c.goalTarget)) << dt;
        EXPECT_TRUE(CompareVectors(c.pos, rider)) << dt;
    }
}

TEST_F(Camera, OrbitCirclesAtForty) {
    BareWorld w;
    ChooseNext(w, kOrbitView);
    const ONECAMERA& c = w.camera();
    EXPECT_NEAR(std::sqrt(DistanceBetweenVectors(c.goalPos, w.sleigh().pos)), 40, 1e-3);
    EXPECT_LE(std::fabs(c.orbitRates.x), 20);
    EXPECT_LE(std::fabs(c.orbitAngles.y), 360);
}

TEST_F(Camera, MoveAppliesTheViewTransform) {
    BareWorld w;
    ONECAMERA& c = w.camera();
    c.Move(2.0, &w.world);
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // The eye maps to the origin and the look-at point onto the -z axis.
    const double ex = m[0] * c.pos.x + m[4] * c.pos.y + m[8] * c.pos.z + m[12];
    const double ey = m[1] * c.pos.x + m[5] * c.pos.y + m[9] * c.pos.z + m[13];
    const double tz = m[2] * c.target.x + m[6] * c.target.y + m[10] * c.target.z + m[14];
    EXPECT_NEAR(ex, 0, 1e-3);
    EXPECT_NEAR(ey, 0, 1e-3);
    EXPECT_LT(tz, 0);
}

} // namespace
