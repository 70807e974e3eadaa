// Building avoidance: the probes ahead of the lead, the climb and side-step answers.
#include "WorldTestData.h"

#include <gtest/gtest.h>

#include <cmath>

using worldtest::BareWorld;
using worldtest::Box;

namespace {

// The lead at (0, 50, 0) flying along +z; probes at z = 8, 16, 24, 32, 40.
struct Collisions : ::testing::Test {
    BareWorld w;
    ONESLEIGH& s = w.sleigh();
    void SetUp() override {
        s.pos = VECTOR3D(0, 50, 0);
        s.dir = VECTOR3D(0, 0, 1);
        s.target = VECTOR3D(100, 80, 300);
        s.dest = s.target;
    }
    VECTOR3D Candidate(float degrees, VECTOR3D probe) const {
        VECTOR3D off(probe.x - s.pos.x, probe.y - s.pos.y, probe.z - s.pos.z);
        Rotate(&off, 0, degrees, 0);
        return VECTOR3D(s.pos.x + off.x, s.pos.y + off.y, s.pos.z + off.z);
    }
};

TEST_F(Collisions, NoBoxAheadFollowsTargetAtCruise) {
    w.SetBoxes({Box({50, 0, 50}, {60, 100, 60})});
    for (int i = 0; i < 3; ++i) {
        const float before = s.avoidTime;
        s.CheckCollisions(0.1, &w.world);
        EXPECT_LT(s.avoidTime, before);
        EXPECT_TRUE(CompareVectors(s.dest, s.target));
        EXPECT_EQ(s.speedGoal, 40);
        EXPECT_EQ(s.turnRateGoal, 40);
    }
}

// Roof height above the lead and probe step -> climb or side-step, with its speed and turn.
struct ProbeCase {
    float boxZ; // centre of a 4-deep box on the flight line
    float roof; // roof height
    bool climb;
    float speedGoal;
    float turnRateGoal;
};

TEST_F(Collisions, ClimbOrSideStepByDistanceAndRoof) {
    const ProbeCase cases[] = {
        {8, 52, true, 15, 65},     // first probe, roof 2 above: climb
        {8, 53.5f, false, 15, 65}, // first probe, roof 3.5 above: side-step
        {16, 54.5f, true, 21, 60}, // second probe allows 5
        {24, 56.5f, true, 27, 55}, // third allows 7
        {32, 58.5f, true, 33, 50}, // fourth allows 9
        {40, 60.5f, true, 39, 45}, // fifth allows 11
        {40, 150, false, 39, 45},  // fifth probe, roof 100 above: side-step
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "box at z " << c.boxZ << " roof " << c.roof);
        SetUp();
        s.avoidTime = -1;
        w.SetBoxes({Box({-1, 0, c.boxZ - 2}, {1, c.roof, c.boxZ + 2})});
        s.CheckCollisions(0.01, &w.world);
        EXPECT_FLOAT_EQ(s.avoidTime, 0.3f);
        EXPECT_EQ(s.speedGoal, c.speedGoal);
        EXPECT_EQ(s.turnRateGoal, c.turnRateGoal);
        if (c.climb) {
            EXPECT_FLOAT_EQ(s.dest.y, c.roof + 40);
            EXPECT_EQ(s.dest.x, s.target.x);
            EXPECT_EQ(s.dest.z, s.target.z);
        } else {
            const VECTOR3D expected = Candidate(20, VECTOR3D(0, 50, c.boxZ));
            EXPECT_TRUE(CompareVectors(s.dest, expected));
            EXPECT_NEAR(std::sqrt(DistanceBetweenVectors(s.dest, s.pos)), c.boxZ, 1e-3);
        }
    }
}

TEST_F(Collisions, MinusTwentyTriedAfterPlusTwenty) {
    const VECTOR3D probe(0, 50, 40);
    const VECTOR3D plus = Candidate(20, probe);
    const VECTOR3D minus = Candidate(-20, probe);
    // A box holding the probe and the +20 candidate, but not the -20 one.
    const float lo = std::fmin(plus.x, 0.0f) - 1, hi = std::fmax(plus.x, 0.0f) + 1;
    w.SetBoxes({Box({lo, 0, 36}, {hi, 200, 44})});
    ASSERT_TRUE(InsideBuilding(w.world.city->buildings[0], plus));
    ASSERT_FALSE(InsideBuilding(w.world.city->buildings[0], minus));
    s.CheckCollisions(0.01, &w.world);
    EXPECT_TRUE(CompareVectors(s.dest, minus));
}

// A side-step into another building would only trade one wall for the next.
TEST_F(Collisions, CandidateInsideAnotherBoxIsPassedOver) {
    const VECTOR3D probe(0, 50, 40);
    const VECTOR3D plus = Candidate(20, probe), minus = Candidate(-20, probe);
    w.SetBoxes({Box({-3, 0, 36}, {3, 200, 44}),
                Box({plus.x - 2, 0, plus.z - 2}, {plus.x + 2, 300, plus.z + 2})});
    s.CheckCollisions(0.01, &w.world);
    EXPECT_TRUE(CompareVectors(s.dest, minus));
}

// The destination never lies below the flight floor, whichever answer set it.
TEST_F(Collisions, EveryAnswerKeepsTheDestinationAboveTheFloor) {
    s.pos = VECTOR3D(0, 26, 0);
    s.target = s.dest = VECTOR3D(100, 5, 300);
    w.SetBoxes({Box({-3, 0, 36}, {3, 200, 44})}); // side-step at the fifth probe
    s.CheckCollisions(0.01, &w.world);
    EXPECT_EQ(s.speedGoal, 39);
    EXPECT_GE(s.dest.y, kFlightFloor);
    EXPECT_EQ(s.dest.y, kDestFloor);
    s.avoidTime = -1;
    w.SetBoxes({});
    s.CheckCollisions(0.01, &w.world); // no manoeuvre: the target, floored
    EXPECT_EQ(s.dest.y, kDestFloor);
}

TEST_F(Collisions, ProbeOnAFaceIsNotAHit) {
    s.pos.x = 3; // every probe has x equal to the box's maxCorner.x
    w.SetBoxes({Box({-3, 0, 0}, {3, 200, 50})});
    s.CheckCollisions(0.01, &w.world);
    EXPECT_LT(s.avoidTime, 0);
    EXPECT_EQ(s.speedGoal, 40);
}

TEST_F(Collisions, ProbeFarBelowTheBoxStillHits) {
    w.SetBoxes({Box({-3, 120, 6}, {3, 200, 10})});
    s.CheckCollisions(0.01, &w.world);
    EXPECT_FLOAT_EQ(s.avoidTime, 0.3f);
    EXPECT_EQ(s.speedGoal, 15);
}

TEST_F(Collisions, FirstOverlappingBoxDecides) {
    const BUILDING_BOX low = Box({-3, 0, 6}, {3, 52, 10});   // climb
    const BUILDING_BOX tall = Box({-3, 0, 6}, {3, 200, 10}); // side-step
    w.SetBoxes({low, tall});
    s.CheckCollisions(0.01, &w.world);
    EXPECT_FLOAT_EQ(s.dest.y, 92);
    SetUp();
    w.SetBoxes({tall, low});
    s.CheckCollisions(0.01, &w.world);
    EXPECT_FLOAT_EQ(s.dest.y, 50); // the side-step keeps the height
}

TEST_F(Collisions, NoFreeCandidateChangesOnlyTheTimerAndFloorsTheDestination) {
    s.target = VECTOR3D(100, 5, 300);
    s.dest = s.target;
    w.SetBoxes({Box({-100, 0, -100}, {100, 300, 100})});
    s.CheckCollisions(0.01, &w.world);
    EXPECT_FLOAT_EQ(s.avoidTime, 0.3f);
    EXPECT_EQ(s.speedGoal, 40);
    EXPECT_EQ(s.turnRateGoal, 40);
    EXPECT_EQ(s.dest.x, 100);
    EXPECT_EQ(s.dest.y, kDestFloor);
}

TEST_F(Collisions, ManoeuvreHoldsForPointThreeSeconds) {
    w.SetBoxes({Box({-3, 0, 6}, {3, 52, 10})});
    s.CheckCollisions(0.01, &w.world);
    w.SetBoxes({});
    s.CheckCollisions(0.1, &w.world);
    s.CheckCollisions(0.1, &w.world);
    EXPECT_FLOAT_EQ(s.dest.y, 92);
    EXPECT_EQ(s.speedGoal, 15);
    s.CheckCollisions(0.15, &w.world);
    EXPECT_TRUE(CompareVectors(s.dest, s.target));
    EXPECT_EQ(s.speedGoal, 40);
}

} // namespace
