// The lead's steering, the floor, the wander target, the followers and the clamped eases.
#include "WorldTestData.h"

#include <gtest/gtest.h>

#include <cmath>

using worldtest::BareWorld;

namespace {

struct Flight : ::testing::Test {
    BareWorld w;
    ONESLEIGH& s = w.sleigh();
    void Ahead() { s.dest = VECTOR3D(s.pos.x, s.pos.y, s.pos.z + 100); }
    void Behind() { s.dest = VECTOR3D(s.pos.x, s.pos.y, s.pos.z - 100); }
};

TEST_F(Flight, RelativeDestIsLength100InTheLeadsFrame) {
    const VECTOR3D ahead = s.RelativeDest(VECTOR3D(0, 100, 50));
    EXPECT_NEAR(ahead.z, -100, 1e-4);
    EXPECT_NEAR(ahead.x, 0, 1e-4);
    const VECTOR3D same = s.RelativeDest(s.pos);
    EXPECT_TRUE(CompareVectors(same, VECTOR3D(0, 0, 0)));
}

TEST_F(Flight, StraightAheadFliesStraight) {
    Ahead();
    s.turnRates = VECTOR3D(10, -10, 0);
    s.TurnToTarget(40, 0.1);
    EXPECT_EQ(s.turnGoal.x, 0);
    EXPECT_EQ(s.turnGoal.y, 0);
    EXPECT_EQ(s.turnGoal.z, 0);
    EXPECT_NEAR(s.turnRates.x, 5, 1e-5); // halfway to 0 at rate 5 over 0.1 s
}

TEST_F(Flight, StraightBehindClimbsAndTurnsAndBanks) {
    Behind();
    s.TurnToTarget(40, 0.01);
    EXPECT_EQ(s.turnGoal.x, 40);
    EXPECT_EQ(s.turnGoal.y, 40);
    EXPECT_EQ(s.turnGoal.z, -45);
}

TEST_F(Flight, DeadZoneAhead) {
    struct Case {
        float x;    // sideways offset of the destination at 100 ahead
        float goal; // resulting yaw goal magnitude
    };
    for (const Case c : {Case{3, 0}, Case{10, 20}, Case{30, 40}}) {
        s.dest = VECTOR3D(s.pos.x + c.x, s.pos.y, s.pos.z + 100);
        s.TurnToTarget(40, 0.01);
        EXPECT_EQ(std::fabs(s.turnGoal.y), c.goal) << c.x;
    }
}

TEST_F(Flight, PitchLimitOnlyAwayFromLevel) {
    struct Case {
        float pitch;
        float goal;
    };
    for (const Case c : {Case{42, 0}, Case{37, 10}, Case{32, 20}, Case{28, 40}, Case{-42, 40}}) {
        Behind(); // pitch goal +40
        s.angles = VECTOR3D(c.pitch, 0, 0);
        s.TurnToTarget(40, 0.001);
        EXPECT_EQ(s.turnGoal.x, c.goal) << c.pitch;
    }
}

TEST_F(Flight, YawGoalOfTenGivesNoBankAndTheRollDecays) {
    Behind();
    s.angles.z = 20;
    s.turnRates.z = 7;
    s.TurnToTarget(10, 0.1);
    EXPECT_EQ(s.turnGoal.z, 0);
    EXPECT_EQ(s.turnRates.z, 0);
    EXPECT_NEAR(s.angles.z, 18, 1e-5);
}

TEST_F(Flight, YawWrapsAndShiftsTheFollowers) {
    Behind();
    s.angles.y = 359;
    s.turnRates.y = 40;
    for (VECTOR3D& f : s.followerAngles)
        f.y = 350;
    s.TurnToTarget(40, 0.05);
    EXPECT_NEAR(s.angles.y, 1, 1e-4);
    for (const VECTOR3D& f : s.followerAngles)
        EXPECT_EQ(f.y, -10);
}

TEST_F(Flight, PitchAndRollStayWithin45AndDirFollowsTheAngles) {
    Behind();
    s.angles = VECTOR3D(44.9f, 0, -44.9f);
    s.turnRates = VECTOR3D(100, 0, -100);
    s.TurnToTarget(40, 0.1);
    EXPECT_EQ(s.angles.x, 45);
    EXPECT_GE(s.angles.z, -45);
    s.angles = VECTOR3D(0, 0, 0);
    s.turnRates = VECTOR3D(0, 0, 0);
    Ahead();
    s.TurnToTarget(40, 0.01);
    EXPECT_NEAR(s.dir.z, 1, 1e-6);
    EXPECT_NEAR(s.dir.x, 0, 1e-6);
}

TEST_F(Flight, FloorHoldsTheLeadAt25) {
    s.pos = VECTOR3D(0, 25.5f, 0);
    s.angles = VECTOR3D(-30, 0, 0);
    s.orientation = MatrixFromAngle(s.angles);
    s.dest = s.target = VECTOR3D(0, 0, 400);
    s.Move(0.1, 0.1, &w.world);
    EXPECT_EQ(s.pos.y, 25);
    EXPECT_EQ(s.dir.y, 0);
}

TEST_F(Flight, ArrivalDrawsANewTarget) {
    s.target = VECTOR3D(0, 100, 30);
    s.dest = VECTOR3D(5, 5, 5);
    srand(7);
    s.Move(0.02, 0.02, &w.world);
    EXPECT_EQ(s.retargetTime, 20);
    EXPECT_TRUE(CompareVectors(s.dest, s.target));
    EXPECT_GE(s.target.x, -350);
    EXPECT_LE(s.target.x, 349);
    EXPECT_GE(s.target.y, 20);
    EXPECT_LE(s.target.y, 219);
    EXPECT_GE(s.target.z, -350);
    EXPECT_LE(s.target.z, 349);
}

TEST_F(Flight, FollowersChaseAndBob) {
    s.Move(0.1, 1.0, &w.world);
    EXPECT_FLOAT_EQ(s.bob[0], static_cast<float>(std::sin(2.0) * 0.25));
    EXPECT_FLOAT_EQ(s.bob[2], static_cast<float>(std::sin(2 + 2.0) * 0.25));
    // Segment 1 eases at rate 8: 0.8 of the way to 1.5 behind the lead in 0.1 s.
    EXPECT_NEAR(s.followerPos[0].z, -1.5f * s.dir.z * 0.8f, 1e-4);
}

// A step of up to 2 s (the frame clock's longest) lands every ease on its goal instead of
// overshooting it.
TEST_F(Flight, LongStepsLandOnTheGoals) {
    for (const double dt : {0.5, 2.0}) {
        BareWorld fresh;
        ONESLEIGH& t = fresh.sleigh();
        t.speed = 40;
        t.speedGoal = 15;
        t.turnRate = 40;
        t.turnRateGoal = 65;
        t.dest = t.target = VECTOR3D(0, 100, 5000);
        t.Move(dt, dt, &fresh.world);
        EXPECT_EQ(t.speed, 15) << dt;
        EXPECT_EQ(t.turnRate, 65) << dt;
        for (int n = 1; n <= 3; ++n) {
            EXPECT_FLOAT_EQ(t.followerPos[n - 1].z, -1.5f * n * t.dir.z) << dt;
            EXPECT_TRUE(CompareVectors(t.followerAngles[n - 1], t.angles)) << dt;
        }
    }
}

} // namespace
