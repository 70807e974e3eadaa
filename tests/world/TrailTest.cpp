// The sleigh's set-up and its trail: placement, trail-length rules, samples, alphas, drawing.
#include "HeadlessGL.h"
#include "TempDir.h"
#include "WorldTestData.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using worldtest::BareWorld;

namespace {

TEST(TrailAlpha, FadesFromThreeQuartersToTheTail) {
    EXPECT_EQ(TrailAlpha(0, 20), 0.0f);
    EXPECT_FLOAT_EQ(TrailAlpha(1, 20), 0.75f * 19 / 20);
    EXPECT_FLOAT_EQ(TrailAlpha(2, 20), 0.675f);
    EXPECT_FLOAT_EQ(TrailAlpha(19, 20), 0.75f / 20);
    EXPECT_EQ(TrailAlpha(0, 1), 0.0f);
}

// A bare sleigh with a hand-made trail of `length` samples at the origin.
struct Trail : ::testing::Test {
    BareWorld w;
    ONESLEIGH& s = w.sleigh();
    void MakeTrail(int length) {
        s.wantTrail = true;
        s.trailLength = length;
        s.trailA = new VECTOR3D[length];
        s.trailB = new VECTOR3D[length];
    }
};

TEST_F(Trail, SamplesAreTakenEveryTwentiethOfASecondBehindAMovingHead) {
    MakeTrail(20);
    std::vector<VECTOR3D> heads;
    int shifts = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const float before = s.trailTime;
        s.Move(0.02, frame * 0.02, &w.world);
        const bool shifted = s.trailTime == 0.05f && before - 0.02f < 0;
        if (shifted) {
            ++shifts;
            if (!heads.empty()) {
                EXPECT_TRUE(CompareVectors(s.trailA[1], heads.back())) << frame;
            }
        }
        // The head pair spans one unit across the last segment, centred on it.
        const VECTOR3D a = s.trailA[0], b = s.trailB[0];
        EXPECT_NEAR(std::sqrt(DistanceBetweenVectors(a, b)), 1.0, 1e-4);
        const VECTOR3D mid((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
        const VECTOR3D seg(s.pos.x + s.followerPos[2].x, s.pos.y + s.followerPos[2].y,
                           s.pos.z + s.followerPos[2].z);
        EXPECT_NEAR(std::sqrt(DistanceBetweenVectors(mid, seg)), std::fabs(s.bob[3]), 1e-3);
        heads.push_back(a);
    }
    EXPECT_EQ(shifts, 14); // frames 0, 3, 6, ... at 0.02 s per frame
}

TEST_F(Trail, LengthOneNeverShifts) {
    MakeTrail(1);
    for (int frame = 0; frame < 10; ++frame)
        s.Move(0.05, frame * 0.05, &w.world);
    EXPECT_TRUE(std::isfinite(s.trailA[0].x));
}

struct SleighSetup : tgtest::GLTest {
    tgtest::TempDir dir;
    SETTINGS settings;
    ONESLEIGH sleigh;
    void SetUp() override {
        tgtest::GLTest::SetUp();
        snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", dir.path().c_str());
        ASSERT_TRUE(worldtest::WriteSleigh(dir.path()));
    }
    void TearDown() override {
        sleigh.Cleanup();
        tgtest::GLTest::TearDown();
    }
};

TEST_F(SleighSetup, PlacesTheLeadAndFillsTheTrail) {
    srand(11);
    ASSERT_TRUE(sleigh.Setup(&settings));
    EXPECT_GE(sleigh.pos.x, -500);
    EXPECT_LE(sleigh.pos.x, 499);
    EXPECT_GE(sleigh.pos.y, 50);
    EXPECT_LE(sleigh.pos.y, 249);
    EXPECT_GE(sleigh.target.y, 20);
    EXPECT_LE(sleigh.target.y, 219);
    EXPECT_TRUE(CompareVectors(sleigh.dest, sleigh.target));
    EXPECT_TRUE(CompareVectors(sleigh.dir, VECTOR3D(0, 0, 1)));
    ASSERT_EQ(sleigh.trailLength, 20);
    for (int j = 0; j < 20; ++j)
        EXPECT_TRUE(CompareVectors(sleigh.trailA[j], sleigh.pos) &&
                    CompareVectors(sleigh.trailB[j], sleigh.pos));
}

TEST_F(SleighSetup, TrailLengthRules) {
    struct Case {
        bool want;
        int64_t stored;
        bool on;
        int32_t length;
    };
    for (const Case c : {Case{true, 0, false, 0}, Case{true, -3, false, 0}, Case{true, 1, true, 1},
                         Case{true, 1000, true, 1000}, Case{true, 5000, true, 1000},
                         Case{true, int64_t{1} << 33, true, 1000}, Case{false, 20, false, 20}}) {
        ONESLEIGH s;
        settings.WANTTRAIL = c.want;
        settings.TRAILLENGTH = c.stored;
        ASSERT_TRUE(s.Setup(&settings)) << c.stored;
        EXPECT_EQ(s.wantTrail, c.on) << c.stored;
        EXPECT_EQ(s.trailLength, c.length) << c.stored;
        EXPECT_EQ(s.trailA != nullptr, c.on) << c.stored;
        s.Move(0.03, 0.03, nullptr);
        s.Cleanup();
    }
}

TEST_F(SleighSetup, MissingPackageFails) {
    snprintf(settings.dataPath, sizeof settings.dataPath, "%s/none/", dir.path().c_str());
    EXPECT_FALSE(sleigh.Setup(&settings));
    sleigh.Cleanup();
    sleigh.Cleanup();
    EXPECT_EQ(sleigh.model, nullptr);
}

TEST_F(SleighSetup, DrawsTheRedRibbon) {
    ASSERT_TRUE(sleigh.Setup(&settings));
    sleigh.pos = VECTOR3D(0, 100, 0);
    for (int j = 0; j < 20; ++j) { // a ribbon across the view, 5 units wide
        sleigh.trailA[j] = VECTOR3D(-10.0f + j, 97.5f, 0);
        sleigh.trailB[j] = VECTOR3D(-10.0f + j, 102.5f, 0);
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, -100, -12);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    sleigh.Draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<unsigned char> px(tgtest::kGLWidth * tgtest::kGLHeight * 4);
    glReadPixels(0, 0, tgtest::kGLWidth, tgtest::kGLHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int red = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        red += px[i] > 60 && px[i] > 2 * px[i + 1] && px[i] > 2 * px[i + 2];
    EXPECT_GT(red, 500);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

} // namespace
