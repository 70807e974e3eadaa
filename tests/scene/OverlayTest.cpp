// Banners, veil and intro: their timing (state after stepping the scene clock) and what they
// put on rendered frames.
#include "scene/SSMain.h"

#include "HeadlessGL.h"
#include "ScenePackage.h"
#include "TempDir.h"
#include "assets/ModelPackage.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// 1/32 s is exact in binary, so the timers land exactly on the documented instants.
constexpr double kStep = 1.0 / 32.0;

// The layers alone, on a 1024 x 768 scene, with the package's images loaded by hand.
class OverlayTimingTest : public tgtest::GLTest {
  protected:
    void SetUp() override {
        tgtest::GLTest::SetUp();
        ASSERT_TRUE(scenetest::WriteScenePackage(dir.path()));
        const std::string package = dir.path() + "/quillon.trinketry";
        ASSERT_TRUE(
            LoadTexturesFromDataFile(package.c_str(), &scene.textures, &scene.textureCount));
        scene.SetSize(1024, 768);
    }
    void TearDown() override {
        scene.Cleanup();
        tgtest::GLTest::TearDown();
    }
    void Step(double dt = kStep) {
        scene.Update(dt);
        scene.DoOverlay();
    }
    // Steps until the scene clock reaches `t` (to the nearest step).
    void RunUntil(double t) {
        while (scene.elapsed + kStep / 2 < t)
            Step();
    }

    tgtest::TempDir dir;
    SSMAIN scene;
};

TEST_F(OverlayTimingTest, BannersFirstEnterFromTheTopAfter130Seconds) {
    RunUntil(129.0);
    EXPECT_FALSE(scene.overlayShown) << "no entry yet";
    EXPECT_FALSE(scene.overlayFromTop);
    EXPECT_NEAR(scene.overlayPos.y, -40.0f, 1e-3) << "waits just below the bottom edge";
    RunUntil(130.0);
    EXPECT_FALSE(scene.overlayShown) << "the timer must fall below 0";
    Step();
    EXPECT_TRUE(scene.overlayShown);
    EXPECT_TRUE(scene.overlayFromTop);
    EXPECT_EQ(scene.overlayTimer, 20.0f);
    // Placed at height + 40, then the first slide step towards height - 40.
    EXPECT_FLOAT_EQ(scene.overlayPos.y, static_cast<float>(808.0 + (728.0 - 808.0) * kStep));
    EXPECT_TRUE(scene.overlayImage == 4 || scene.overlayImage == 5);
    EXPECT_TRUE(scene.overlayPos.x == 0.0f || scene.overlayPos.x == 768.0f);
}

TEST_F(OverlayTimingTest, BannersSettleLeaveAndReturnFromTheOtherEdge) {
    RunUntil(130.0 + kStep);
    ASSERT_TRUE(scene.overlayShown);
    RunUntil(149.9);
    EXPECT_NEAR(scene.overlayPos.y, 728.0f, 1e-3) << "settled below the top edge";
    RunUntil(150.1);
    EXPECT_FALSE(scene.overlayShown) << "shown for 20 s";
    RunUntil(170.0);
    EXPECT_NEAR(scene.overlayPos.y, 808.0f, 1e-3) << "left by the top";
    RunUntil(210.0);
    EXPECT_FALSE(scene.overlayShown) << "away for 60 s";
    RunUntil(210.1);
    ASSERT_TRUE(scene.overlayShown);
    EXPECT_FALSE(scene.overlayFromTop);
    EXPECT_LT(scene.overlayPos.y, 0.0f) << "entered below the bottom edge";
    RunUntil(229.9);
    EXPECT_NEAR(scene.overlayPos.y, 5.0f, 1e-3);
    RunUntil(250.0);
    EXPECT_NEAR(scene.overlayPos.y, -40.0f, 1e-2) << "left by the bottom";
}

TEST_F(OverlayTimingTest, CornerAndImageAreChosenAtEachEntry) {
    std::set<float> corners;
    std::set<uint32_t> images;
    for (unsigned seed = 1; seed <= 16; ++seed) {
        std::srand(seed);
        scene.overlayTimer = 0.01f;
        scene.overlayShown = false;
        Step();
        ASSERT_TRUE(scene.overlayShown);
        corners.insert(scene.overlayPos.x);
        images.insert(scene.overlayImage);
    }
    EXPECT_EQ(corners, (std::set<float>{0.0f, 768.0f}));
    EXPECT_EQ(images, (std::set<uint32_t>{4, 5}));
}

TEST_F(OverlayTimingTest, LongStepLandsOnTheTargetInsteadOfOvershooting) {
    struct Case {
        bool shown;
        bool fromTop;
        float start;
        float target;
    };
    const Case cases[] = {{true, true, 808.0f, 728.0f},
                          {true, false, -40.0f, 5.0f},
                          {false, true, 728.0f, 808.0f},
                          {false, false, 5.0f, -40.0f}};
    for (const Case& c : cases) {
        scene.overlayTimer = 10.0f;
        scene.overlayShown = c.shown;
        scene.overlayFromTop = c.fromTop;
        scene.overlayPos.y = c.start;
        Step(2.0);
        EXPECT_EQ(scene.overlayPos.y, c.target) << c.start << " -> " << c.target;
        Step(0.5); // ordinary steps still ease
        EXPECT_EQ(scene.overlayPos.y, c.target);
    }
}

TEST_F(OverlayTimingTest, VeilFadesInHoldsAndFadesOutEvery80Seconds) {
    RunUntil(100.0);
    EXPECT_EQ(scene.veilAlpha, 0.0f);
    Step();
    EXPECT_GT(scene.veilAlpha, 0.0f) << "starts at 100 s";
    RunUntil(102.0);
    EXPECT_EQ(scene.veilAlpha, 1.0f);
    RunUntil(120.0);
    EXPECT_EQ(scene.veilAlpha, 1.0f);
    EXPECT_LT(scene.veilTimer, 0.0f);
    Step();
    EXPECT_EQ(scene.veilTimer, 60.0f) << "restarts when it passes -20";
    RunUntil(122.0);
    EXPECT_NEAR(scene.veilAlpha, 0.0f, 0.02f);
    Step();
    EXPECT_EQ(scene.veilAlpha, 0.0f) << "gone by 122 s";
    RunUntil(180.0 + kStep);
    EXPECT_EQ(scene.veilAlpha, 0.0f);
    Step();
    EXPECT_GT(scene.veilAlpha, 0.0f) << "back 80 s after the first";
}

// The world is left undrawn exactly on the frames whose veil ends fully opaque.
TEST_F(OverlayTimingTest, VeilHidesWorldExactlyWhileTheVeilIsOpaque) {
    RunUntil(99.0);
    int hidden = 0;
    while (scene.elapsed < 125.0) {
        scene.Update(kStep);
        const bool predicted = scene.VeilHidesWorld();
        scene.DoOverlay();
        ASSERT_EQ(predicted, scene.veilAlpha >= 1.0f) << "at " << scene.elapsed << " s";
        hidden += predicted;
    }
    EXPECT_NEAR(hidden * kStep, 18.0, 0.1) << "opaque from 102 s until the fade-out at 120 s";
    scene.preview = true;
    EXPECT_FALSE(scene.VeilHidesWorld()) << "the preview has no veil";
}

TEST_F(OverlayTimingTest, IntroFadesTitleThenSubtitleAndEndsForGood) {
    RunUntil(5.0);
    EXPECT_LE(scene.titleAlpha, 0.0f) << "invisible for 5 s";
    RunUntil(6.0);
    EXPECT_EQ(scene.titleAlpha, 1.0f);
    EXPECT_EQ(scene.subtitleAlpha, -1.0f) << "the subtitle waits for the title";
    RunUntil(7.0);
    EXPECT_LE(scene.subtitleAlpha, 0.0f);
    RunUntil(8.0);
    EXPECT_EQ(scene.subtitleAlpha, 1.0f);
    RunUntil(12.0 - kStep);
    EXPECT_EQ(scene.titleAlpha, 1.0f) << "both hold until 12 s";
    EXPECT_EQ(scene.subtitleAlpha, 1.0f);
    Step();
    EXPECT_LT(scene.titleAlpha, 1.0f) << "the step reaching 12 s starts the fade-out";
    RunUntil(13.0 + kStep);
    EXPECT_LE(scene.titleAlpha, 0.0f) << "title out within about 1 s";
    EXPECT_GT(scene.subtitleAlpha, 0.9f) << "then the subtitle";
    EXPECT_FALSE(scene.introDone);
    RunUntil(14.2);
    EXPECT_TRUE(scene.introDone);
    const float title = scene.titleAlpha, subtitle = scene.subtitleAlpha;
    RunUntil(20.0);
    EXPECT_EQ(scene.titleAlpha, title) << "never run again";
    EXPECT_EQ(scene.subtitleAlpha, subtitle);
}

TEST_F(OverlayTimingTest, CrossingTwelveSecondsMidFadeStartsTheFadeOutAtOnce) {
    scene.elapsed = 11.9;
    scene.titleAlpha = 1.0f;
    scene.subtitleAlpha = 0.3f;
    Step(0.2);
    EXPECT_FLOAT_EQ(scene.titleAlpha, 0.8f);
    EXPECT_FLOAT_EQ(scene.subtitleAlpha, 0.3f);
    while (scene.titleAlpha > 0.0f)
        Step(0.2);
    EXPECT_FLOAT_EQ(scene.subtitleAlpha, 0.3f);
    Step(0.2);
    EXPECT_LT(scene.subtitleAlpha, 0.3f) << "the subtitle fades from where it was";
}

TEST_F(OverlayTimingTest, LayersNeedTheirImages) {
    scene.Cleanup(); // no textures: the layers neither step nor draw
    Step(0.5);
    EXPECT_EQ(scene.overlayTimer, 130.0f);
    EXPECT_EQ(scene.titleAlpha, -5.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Whole frames through Draw with a small world, read back from the 256 x 192 pbuffer.
class OverlayFrameTest : public tgtest::GLTest {
  protected:
    void SetUp() override {
        tgtest::GLTest::SetUp();
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        ASSERT_TRUE(scenetest::WriteScenePackage(dir.path()));
        ASSERT_TRUE(scenetest::WriteWorld(dir.path(), false));
        settings.BGTYPE = 0;
        settings.WANTSOUND = false;
        settings.WANTSNOW = false;
    }
    void TearDown() override {
        scene.Cleanup();
        tgtest::GLTest::TearDown();
    }
    void SetUpScene(bool preview) {
        ASSERT_TRUE(scene.Setup(preview, tgtest::kGLWidth, tgtest::kGLHeight, &settings,
                                dir.path().c_str()));
    }
    void Frame(double dt = 1.0 / 35.0) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.Update(dt);
        scene.Draw();
        glFinish();
        pixels.resize(tgtest::kGLWidth * tgtest::kGLHeight * 4);
        glReadPixels(0, 0, tgtest::kGLWidth, tgtest::kGLHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
    }
    scenetest::Rgb At(int x, int y) const {
        const unsigned char* p = &pixels[(y * tgtest::kGLWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    bool Is(int x, int y, scenetest::Rgb c) const {
        const scenetest::Rgb p = At(x, y);
        return std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2;
    }
    // Mean brightness of the rows outside [skipLo, skipHi).
    double Brightness(int skipLo = 0, int skipHi = 0) const {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < tgtest::kGLHeight; ++y) {
            if (y >= skipLo && y < skipHi)
                continue;
            for (int x = 0; x < tgtest::kGLWidth; ++x, ++n) {
                const scenetest::Rgb p = At(x, y);
                sum += p.r + p.g + p.b;
            }
        }
        return sum / (3.0 * n);
    }

    tgtest::TempDir dir;
    SETTINGS settings;
    SSMAIN scene;
    std::vector<unsigned char> pixels;
};

const scenetest::Rgb kTitle = scenetest::kImageColour[2];

TEST_F(OverlayFrameTest, TitleAppearsCentredAtEightyPercentOfTheHeight) {
    SetUpScene(false);
    Frame(); // first frame: the title is still a delay
    EXPECT_FALSE(Is(128, 153, kTitle));

    // Fully faded in, the subtitle still waiting.
    scene.elapsed = 7.0;
    scene.titleAlpha = 1.0f;
    scene.subtitleAlpha = -10.0f;
    Frame();
    // 512 x 128 layout units around (512, 614.4): pixels 64..192 by 137.6..169.6.
    for (auto [x, y] : {std::pair{128, 153}, {66, 139}, {189, 139}, {66, 168}, {189, 168}})
        EXPECT_TRUE(Is(x, y, kTitle)) << x << "," << y;
    for (auto [x, y] : {std::pair{61, 153}, {195, 153}, {128, 134}, {128, 172}})
        EXPECT_FALSE(Is(x, y, kTitle)) << x << "," << y;
}

TEST_F(OverlayFrameTest, VeilDarkensThePicture) {
    SetUpScene(false);
    scene.introDone = true;
    Frame();
    const double clear = Brightness();
    EXPECT_GT(clear, 20.0);

    // Half faded in: everything outside the banner band is darker.
    scene.veilTimer = 10.0f; // idle, fading out from 0.5 + 0.5 dt to exactly 0.5
    scene.veilAlpha = static_cast<float>(0.5 + 0.5 / 35.0);
    Frame();
    EXPECT_NEAR(scene.veilAlpha, 0.5f, 1e-6);
    EXPECT_LT(Brightness(88, 104), 0.7 * clear);

    // Fully in: black except the band at 352..416 of 768 (pixels 88..104), which shows the
    // centre banner image.
    scene.veilTimer = -1.0f;
    scene.veilAlpha = 1.0f;
    scene.overlayImage = 5;
    Frame();
    EXPECT_LT(Brightness(88, 104), 0.5);
    EXPECT_TRUE(Is(128, 96, scenetest::kImageColour[5]));
    EXPECT_TRUE(Is(5, 96, scenetest::kImageColour[5]));
}

TEST_F(OverlayFrameTest, BannersSitInTheirCornerAndCentre) {
    SetUpScene(false);
    scene.introDone = true;
    // A 1024 x 768 layout drawn into the 256 x 192 viewport: a quarter scale.
    scene.SetSize(1024, 768);
    scene.overlayShown = true;
    scene.overlayFromTop = false;
    scene.overlayTimer = 10.0f;
    scene.overlayPos = {768.0f, 5.0f};
    scene.overlayImage = 4;
    Frame();
    // Bottom edge, 5..37 units high: rows 1..9.
    EXPECT_TRUE(Is(224, 5, scenetest::kImageColour[1])) << "corner banner at x 768..1024";
    EXPECT_TRUE(Is(128, 5, scenetest::kImageColour[4])) << "centre banner at x 256..768";
    EXPECT_TRUE(Is(66, 5, scenetest::kImageColour[4]));
    EXPECT_FALSE(Is(60, 5, scenetest::kImageColour[4]));
    EXPECT_FALSE(Is(128, 12, scenetest::kImageColour[4])) << "32 units high";
}

TEST_F(OverlayFrameTest, PreviewDrawsNoLayers) {
    SetUpScene(true);
    scene.elapsed = 7.0;
    scene.titleAlpha = 1.0f;
    scene.veilTimer = -1.0f;
    scene.veilAlpha = 1.0f;
    for (int i = 0; i < 10; ++i)
        Frame(0.5);
    EXPECT_FALSE(Is(128, 153, kTitle));
    EXPECT_GT(Brightness(88, 104), 20.0) << "no veil";
    EXPECT_EQ(scene.titleAlpha, 1.0f);
    EXPECT_EQ(scene.veilTimer, -1.0f);
    EXPECT_EQ(scene.overlayTimer, 130.0f);
    EXPECT_FALSE(scene.introDone);
}

} // namespace
