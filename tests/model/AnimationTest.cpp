// Skeleton set-up, the animation clock and the in-place skinning of a two-joint model.
#include "ModelFixtures.h"

using namespace modeltest;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTol = 1e-4;

void ExpectNear(VECTOR3D v, double x, double y, double z, const char* what) {
    EXPECT_NEAR(v.x, x, kTol) << what;
    EXPECT_NEAR(v.y, y, kTol) << what;
    EXPECT_NEAR(v.z, z, kTol) << what;
}

// Loaded, set up and posed in model space, as the sleigh prepares its model.
class TwoJoint : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(LoadBytes(&m, Encode(TwoJointModel())));
        m.InitialSetup();
        m.UpdatePoints();
    }
    // One frame step in the order the world runs it.
    void Step(double seconds) {
        m.RevertPoints();
        m.Animate(seconds);
        m.UpdateSkeleton();
        m.UpdatePoints();
    }
    MS3D m;
};

} // namespace

TEST_F(TwoJoint, SkeletonIsBuiltFromTheJointRecords) {
    ASSERT_TRUE(m.skeleton);
    EXPECT_EQ(m.skeleton[0].parent, -1);
    EXPECT_EQ(m.skeleton[1].parent, 0);
    EXPECT_EQ(m.skeleton[1].translationKeys[0].time, 500.0f);
    EXPECT_EQ(m.skeleton[0].rotationKeys[1].value.z, kHalfPi) << "rotation keys stay radians";
    EXPECT_EQ(m.skeleton[1].absolute.m[13], 5.0);
    // Bind pose: the vertices come back to where the file put them.
    ExpectNear(m.vertices[0].position, 1, 0, 0, "root vertex");
    ExpectNear(m.vertices[1].position, 0, 6, 0, "child vertex");
    ExpectNear(m.vertices[2].position, 2, 2, 2, "free vertex");
}

// Names are compared over all 32 bytes: the last one tells these two roots apart.
TEST(Skeleton, ParentNamesDifferingOnlyInTheLastByteDoNotMatch) {
    MS3DModelDesc d = TwoJointModel();
    MS3DModelDesc::Joint second = d.joints[0];
    d.joints[0].name = std::string(31, 'j') + "1";
    second.name = std::string(31, 'j') + "2";
    d.joints[1].parentName = second.name;
    d.joints.insert(d.joints.begin() + 1, second);
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, Encode(d)));
    m.InitialSetup();
    EXPECT_EQ(m.skeleton[1].parent, -1);
    EXPECT_EQ(m.skeleton[2].parent, 1);
}

TEST(Skeleton, BindRotationTurnsIntoDegreesAndUnknownParentMakesARoot) {
    MS3DModelDesc d = TwoJointModel();
    d.joints[0].rotation = {0, 0, kHalfPi};
    d.joints[1].parentName = "nobody";
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, Encode(d)));
    m.InitialSetup();
    EXPECT_NEAR(m.joints[0].rotation.z, 90.0, 1e-4);
    EXPECT_NEAR(m.skeleton[0].bindRotation.z, 90.0, 1e-4);
    EXPECT_EQ(m.skeleton[1].parent, -1);
    // Root vertex (1,0,0) lies on the root's rotated y axis: in joint space (0,-1,0).
    ExpectNear(m.vertices[0].position, 0, -1, 0, "joint space");
}

TEST(Skeleton, FrameAndRangeConvertFramesToMilliseconds) {
    MS3D m;
    m.animationFps = 24.0f;
    EXPECT_EQ(m.Frame(48), 2000.0f);
    m.SetAnimation(2, 26, 1000, true, false);
    EXPECT_EQ(m.startTime, static_cast<float>(2 * 1000.0 / 24));
    EXPECT_EQ(m.endTime, static_cast<float>(26 * 1000.0 / 24));
    EXPECT_EQ(m.currentTime, m.startTime);
    EXPECT_TRUE(m.loop);
}

TEST_F(TwoJoint, InterpolatesTranslationAndSlerpsRotation) {
    m.SetAnimation(0, 1, 1000, true, false);
    Step(0.25);
    EXPECT_FLOAT_EQ(m.currentTime, 250.0f);
    ExpectNear(m.skeleton[0].animTranslation, 2.5, 0, 0, "root translation");
    const double half = 22.5 * kPi / 180 / 2;
    EXPECT_NEAR(m.skeleton[0].animRotation.z, std::sin(half), 1e-9);
    EXPECT_NEAR(m.skeleton[0].animRotation.w, std::cos(half), 1e-9);
    // Child: before its first key, so it takes key 0's translation and rotation.
    ExpectNear(m.skeleton[1].animTranslation, 0, 0, 1, "child translation");
    EXPECT_NEAR(m.skeleton[1].animRotation.x, std::sin(kPi / 4), 1e-6);

    // Predicted pose: root turns by 22.5 degrees about z and moves (2.5,0,0); the child adds
    // its bind offset (0,5,0), its key (0,0,1) and 90 degrees about x.
    const double c = std::cos(22.5 * kPi / 180), s = std::sin(22.5 * kPi / 180);
    ExpectNear(m.vertices[0].position, c + 2.5, s, 0, "root vertex");
    // Child vertex (0,1,0) in joint space -> (0,0,1) -> (0,5,2) in root space.
    ExpectNear(m.vertices[1].position, -5 * s + 2.5, 5 * c, 2, "child vertex");
    ExpectNear(m.vertices[2].position, 2, 2, 2, "free vertex");
    ExpectNear(m.triangles[0].normals[0], c, s, 0, "root corner normal");
    ExpectNear(m.triangles[0].normals[2], 1, 0, 0, "free corner normal");

    Step(0.5); // 750 ms: child between its keys, root rotated 67.5 degrees
    ExpectNear(m.skeleton[1].animTranslation, 0, 0, 2, "child translation at 750");
    ExpectNear(m.skeleton[0].animTranslation, 7.5, 0, 0, "root translation at 750");
}

TEST_F(TwoJoint, LoopingDropsTheOvershoot) {
    m.SetAnimation(0.1, 1, 1000, true, false); // 100 to 1000 ms
    Step(0.89);
    EXPECT_FLOAT_EQ(m.currentTime, 990.0f);
    Step(0.02);
    EXPECT_EQ(m.currentTime, m.startTime);
    EXPECT_EQ(m.skeleton[0].translationKeyIndex, 1);
    ExpectNear(m.skeleton[0].animTranslation, 1, 0, 0, "pose at the start again");
}

TEST_F(TwoJoint, WithoutLoopTheLastPoseHolds) {
    m.SetAnimation(0, 1, 1000, false, false);
    Step(0.99);
    Step(0.02);
    EXPECT_EQ(m.currentTime, 1000.0f);
    ExpectNear(m.skeleton[0].animTranslation, 10, 0, 0, "last translation");
    EXPECT_NEAR(m.skeleton[0].animRotation.z, std::sin(kPi / 4), 1e-9);
    const VECTOR3D held = m.vertices[1].position;
    Step(0.5);
    EXPECT_EQ(m.currentTime, 1000.0f);
    ExpectNear(m.vertices[1].position, held.x, held.y, held.z, "unchanged");
    m.RestartAnim();
    EXPECT_EQ(m.currentTime, 0.0f);
    EXPECT_EQ(m.skeleton[0].rotationKeyIndex, 0);
}

TEST_F(TwoJoint, BlendingEasesOverHalfASecond) {
    m.SetAnimation(0, 1, 1000, false, false);
    Step(0.5); // root at (5,0,0), 45 degrees
    m.SetAnimation(0, 1, 1000, true, true);
    ExpectNear(m.skeleton[0].blendFromTranslation, 5, 0, 0, "blend source");
    const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(m.blending) << i;
        Step(0.1);
        EXPECT_NEAR(m.blendFactor, expected[i], 1e-6) << i;
        EXPECT_EQ(m.currentTime, 0.0f) << "the clock stands while blending";
        ExpectNear(m.skeleton[0].animTranslation, 5 * (1 - expected[i]), 0, 0, "blend");
        // From 45 degrees about z towards the first key (identity).
        const double angle = 45.0 * (1 - expected[i]) * kPi / 180 / 2;
        EXPECT_NEAR(m.skeleton[0].animRotation.z, std::sin(angle), 1e-6) << i;
    }
    EXPECT_FALSE(m.blending);
    EXPECT_EQ(m.blendFactor, 1.0f);
    Step(0.1);
    EXPECT_FLOAT_EQ(m.currentTime, 100.0f);
    ExpectNear(m.skeleton[0].animTranslation, 1, 0, 0, "playing again");
}

TEST_F(TwoJoint, RevertPointsUndoesUpdatePoints) {
    m.RevertPoints();
    std::vector<VECTOR3D> jointSpace;
    for (int i = 0; i < m.numVertices; ++i)
        jointSpace.push_back(m.vertices[i].position);
    std::vector<VECTOR3D> normals(m.triangles[0].normals, m.triangles[0].normals + 3);
    m.UpdatePoints();

    m.SetAnimation(0, 1, 1000, true, false);
    for (int frame = 0; frame < 200; ++frame)
        Step(0.029);
    m.RevertPoints();
    for (int i = 0; i < m.numVertices; ++i)
        ExpectNear(m.vertices[i].position, jointSpace[i].x, jointSpace[i].y, jointSpace[i].z,
                   "vertex after 200 frames");
    for (int c = 0; c < 3; ++c)
        ExpectNear(m.triangles[0].normals[c], normals[c].x, normals[c].y, normals[c].z, "normal");
}

TEST(Skeleton, JointsWithoutKeysKeepTheirPose) {
    MS3DModelDesc d = TwoJointModel();
    d.joints[0].rotationKeys.clear();
    d.joints[1].translationKeys.clear();
    d.joints[1].rotationKeys.clear();
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, Encode(d)));
    m.InitialSetup();
    m.SetAnimation(0, 1, 1000, true, true);
    m.Animate(0.6); // blend, with a joint that has no keys at all
    m.Animate(0.3);
    ExpectNear(m.skeleton[0].animTranslation, 3, 0, 0, "translation keys only");
    EXPECT_EQ(m.skeleton[0].animRotation.w, 1.0);
    ExpectNear(m.skeleton[1].animTranslation, 0, 0, 0, "no keys");
}
