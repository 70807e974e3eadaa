// Lines through the city (where a segment enters a building, whether one point sees another)
// and what the sleigh makes of them: a step never ends inside a box, trailing segments are
// drawn in short of a wall, and a dive is pulled out before the floor.
#include "world/Sightlines.h"
#include "WorldTestData.h"

#include <gtest/gtest.h>

#include <cmath>

using worldtest::BareWorld;
using worldtest::Box;

namespace {

TEST(Sightlines, WhereASegmentEntersABox) {
    const BUILDING_BOX b = Box({0, 0, 0}, {10, 20, 10});
    struct Case {
        VECTOR3D a, c;
        float entry; // -1: stays outside
        const char* what;
    };
    const Case cases[] = {
        {{-10, 5, 5}, {20, 5, 5}, 1.0f / 3, "straight through the walls"},
        {{5, 30, 5}, {5, 10, 5}, 0.5f, "down through the roof"},
        {{5, 5, 5}, {50, 5, 5}, 0.0f, "starting inside"},
        {{-10, 25, 5}, {20, 25, 5}, -1, "over the roof"},
        {{-10, 20, 5}, {20, 20, 5}, -1, "along the roof's plane"},
        {{10, 5, -5}, {10, 5, 15}, -1, "along a face"},
        {{-10, 5, 5}, {-1, 5, 5}, -1, "short of the wall"},
        {{-10, -50, 5}, {20, -50, 5}, 1.0f / 3, "under the ground beneath the roof"},
        {{-10, 5, 5}, {0, 5, 5}, -1, "ending on the face"},
        {{5, 5, -5}, {5, 5, -5}, -1, "a point outside"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(world::SegmentEntry(b, c.a, c.c), c.entry, 1e-5) << c.what;
}

TEST(Sightlines, TheFirstEntryOverTheWholeCityDecidesTheSight) {
    BareWorld w({Box({30, 0, -5}, {40, 50, 5}), Box({10, 0, -5}, {20, 50, 5})});
    const ONECITY& city = *w.world.city;
    EXPECT_NEAR(world::FirstEntry(city, VECTOR3D(0, 10, 0), VECTOR3D(100, 10, 0)), 0.1f, 1e-5);
    EXPECT_FALSE(world::ClearSight(city, VECTOR3D(0, 10, 0), VECTOR3D(100, 10, 0)));
    EXPECT_TRUE(world::ClearSight(city, VECTOR3D(0, 60, 0), VECTOR3D(100, 60, 0)));
    EXPECT_TRUE(world::InsideAnyBuilding(city, VECTOR3D(35, 0, 0)));
    EXPECT_FALSE(world::InsideAnyBuilding(city, VECTOR3D(25, 0, 0)));
}

struct Guard : ::testing::Test {
    BareWorld w;
    ONESLEIGH& s = w.sleigh();
};

// Whatever the steering did, a step that would end inside a box stops at the face it came
// through: the roof from above, a wall from the side.
TEST_F(Guard, AStepNeverEndsInsideABox) {
    struct Case {
        VECTOR3D pos, dir;
        int axis;   // 0 x, 1 y, 2 z: the coordinate the face holds
        float stop; // where it holds it
        const char* what;
    };
    const Case cases[] = {
        {{0, 51, 0}, {0, -0.6f, 0.8f}, 1, 50.01f, "onto the roof"},
        {{0, 30, -22}, {0, 0, 1}, 2, -20.01f, "against the near wall"},
        {{-12, 30, 0}, {1, 0, 0}, 0, -10.01f, "against the side wall"},
    };
    for (const Case& c : cases) {
        w.SetBoxes({Box({-10, 0, -20}, {10, 50, 20})});
        s.pos = c.pos;
        s.speed = s.speedGoal = 40;
        s.turnRates = VECTOR3D(0, 0, 0);
        const float degrees = 57.2957795f;
        s.angles =
            VECTOR3D(std::asin(c.dir.y) * degrees, std::atan2(c.dir.x, c.dir.z) * degrees, 0);
        s.dest = s.target =
            VECTOR3D(c.pos.x + 100 * c.dir.x, c.pos.y + 100 * c.dir.y, c.pos.z + 100 * c.dir.z);
        s.retargetTime = 100;
        s.Move(0.1, 1.0, &w.world);
        EXPECT_FALSE(InsideBuilding(w.world.city->buildings[0], s.pos)) << c.what;
        const float at[3] = {s.pos.x, s.pos.y, s.pos.z};
        EXPECT_NEAR(at[c.axis], c.stop, 1e-3) << c.what;
        for (const VECTOR3D& f : s.followerPos)
            EXPECT_FALSE(InsideBuilding(w.world.city->buildings[0],
                                        VECTOR3D(s.pos.x + f.x, s.pos.y + f.y, s.pos.z + f.z)))
                << c.what;
    }
}

// Nose down towards a point below, the lead pulls out of the dive when it would reach the
// floor within a second and a half, and only then.
TEST_F(Guard, ADiveIsPulledOutBeforeTheFloor) {
    struct Case {
        float height;
        bool pullOut;
    };
    for (const Case c : {Case{200, false}, Case{70, false}, Case{55, true}, Case{30, true}}) {
        s.pos = VECTOR3D(0, c.height, 0);
        s.speed = 40;
        s.angles = VECTOR3D(-38, 0, 0); // descending at 40 sin 38 = 24.6 a second
        s.orientation = MatrixFromAngle(s.angles);
        s.dir = MatrixPointMultiply(s.orientation, VECTOR3D(0, 0, 1));
        s.dest = VECTOR3D(0, c.height - 200, 150); // far below ahead
        s.TurnToTarget(40, 0.01);
        EXPECT_EQ(s.turnGoal.x > 0, c.pullOut) << c.height << ": " << s.turnGoal.x;
    }
}

} // namespace
