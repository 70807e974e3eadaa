// The view's lifecycle, per-display rules and frame clock, driven by a fake clock and fake
// displays on the real headless OpenGL context.
#include "ViewFakes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace tgtest;

namespace {

ViewPreferences MusicAndSound(bool mainMonitorOnly) {
    ViewPreferences p;
    p.settings.PLAYMUSIC = true;
    p.settings.WANTSOUND = true;
    p.MainMonitorOnly = mainMonitorOnly;
    return p;
}

class ViewTest : public GLTest {
  protected:
    FakeClock clock;
    // One host tick, `dt` after the previous one, for every view given.
    template <class... Rigs> void Tick(double dt, Rigs&... rigs) {
        clock.monotonic += dt;
        (rigs.view->animateOneFrame(), ...);
    }
};

TEST_F(ViewTest, ConstructionAsksForSwapIntervalOneAndCreatesNoScene) {
    ViewRig r;
    r.Make(clock, ViewPreferences{}, true);
    EXPECT_EQ(r.surface.swapInterval, 1);
    EXPECT_TRUE(r.view->viewAllocated);
    EXPECT_FALSE(r.view->glReady);
    EXPECT_FALSE(r.view->initialized);
    EXPECT_EQ(r.scenesMade, 0);
}

TEST_F(ViewTest, TwoDisplaysBothDrawButOnlyTheMainOnePlaysMusicAndSound) {
    ViewRig main, second;
    main.Make(clock, MusicAndSound(false), true, false, true, 0);
    second.Make(clock, MusicAndSound(false), false, false, true, 1);
    main.view->startAnimation();
    second.view->startAnimation();
    Tick(0.0, main, second);
    for (int i = 0; i < 5; ++i)
        Tick(TinselgroveView::kAnimationInterval, main, second);

    EXPECT_EQ(main.scene.draws, 6); // the set-up tick draws too
    EXPECT_EQ(second.scene.draws, 6);
    EXPECT_TRUE(main.view->settings().PLAYMUSIC);
    EXPECT_TRUE(main.view->settings().WANTSOUND);
    EXPECT_FALSE(second.view->settings().PLAYMUSIC);
    EXPECT_FALSE(second.view->settings().WANTSOUND);
    EXPECT_EQ(main.music.steps.size(), 6u);
    EXPECT_TRUE(second.music.steps.empty());
}

TEST_F(ViewTest, MainMonitorOnlyLeavesTheSecondDisplayBlackAndStopped) {
    ViewRig main, second;
    main.Make(clock, MusicAndSound(true), true, false, true, 0);
    second.Make(clock, MusicAndSound(true), false, false, true, 1);
    main.view->startAnimation();
    second.view->startAnimation();
    const int presentsAfterStart = second.surface.presents;
    unsigned char rgb[3];
    CentrePixel(rgb); // the second view presented black last
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);

    Tick(0.0, main, second);
    EXPECT_FALSE(second.view->ThisScreenIsOn);
    EXPECT_FALSE(second.view->isAnimating());
    EXPECT_EQ(second.music.releases, 1); // stopAnimation ran
    for (int i = 0; i < 3; ++i)
        Tick(TinselgroveView::kAnimationInterval, main, second);
    EXPECT_EQ(second.scenesMade, 0);
    EXPECT_EQ(second.surface.presents, presentsAfterStart);
    EXPECT_TRUE(main.view->ThisScreenIsOn);
    EXPECT_EQ(main.scene.draws, 4);
}

TEST_F(ViewTest, ResizeBetweenFramesRerunsGlInitAndSetSizeButNotSetup) {
    ViewRig r;
    r.Make(clock, ViewPreferences{}, true);
    r.view->startAnimation();
    Tick(0.0, r);
    Tick(0.03, r);
    ASSERT_EQ(r.scene.setups, 1);
    r.view->setFrameSize(200, 100);
    EXPECT_FALSE(r.view->glReady);
    glClearColor(1, 1, 1, 1);
    Tick(0.03, r);
    EXPECT_TRUE(r.view->glReady);
    EXPECT_EQ(r.scene.setups, 1);
    ASSERT_FALSE(r.scene.sizes.empty());
    EXPECT_EQ(r.scene.sizes.back(), std::make_pair(200, 100));
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 200);
    EXPECT_EQ(vp[3], 100);
    GLfloat proj[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    // gluPerspective(45, 2, 1, 3000): m[0] = f / aspect, m[5] = f with f = cot(22.5 deg).
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(proj[5], f, 1e-4);
    EXPECT_NEAR(proj[0], f / 2.0, 1e-4);
    EXPECT_DOUBLE_EQ(r.view->ScrnWidth, 200.0);
}

TEST_F(ViewTest, PreviewNeverPlaysMusicAndSetsUpAsPreview) {
    ViewRig r;
    r.Make(clock, MusicAndSound(false), true, true);
    r.view->startAnimation();
    Tick(0.0, r);
    for (int i = 0; i < 4; ++i)
        Tick(0.03, r);
    EXPECT_TRUE(r.scene.lastPreview);
    EXPECT_EQ(r.scene.draws, 5);
    EXPECT_TRUE(r.music.steps.empty());
}

TEST_F(ViewTest, SetupTickDrawsAtOnceThenFramesStepByTheTimeSinceSetup) {
    ViewRig r;
    r.Make(clock, ViewPreferences{}, true);
    r.view->startAnimation();
    const int presents = r.surface.presents;
    Tick(0.0, r); // set-up tick: stamps the clock and draws one tick's step
    EXPECT_EQ(r.scene.setups, 1);
    EXPECT_EQ(r.scene.setupWidth, kGLWidth);
    EXPECT_EQ(r.scene.setupDir, "/nowhere/data");
    ASSERT_EQ(r.scene.updates.size(), 1u);
    EXPECT_EQ(r.scene.updates[0], TinselgroveView::kAnimationInterval);
    EXPECT_EQ(r.scene.draws, 1);
    EXPECT_EQ(r.surface.presents, presents + 1);
    Tick(0.004, r);
    Tick(0.004, r);
    EXPECT_EQ(r.scene.updates.size(), 1u); // 0.008 s: carried over
    Tick(0.004, r);
    ASSERT_EQ(r.scene.updates.size(), 2u);
    EXPECT_NEAR(r.scene.updates[1], 0.012, 1e-9);
}

struct StepCase {
    double gap;
    bool accepted;
};

class FrameClockTest : public ViewTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FrameClockTest, StepIsAcceptedOnlyBetweenTenMillisecondsAndTwoSeconds) {
    const StepCase c = GetParam();
    ViewRig r;
    r.Make(clock, ViewPreferences{}, true);
    r.view->startAnimation();
    Tick(0.0, r); // draws the first frame
    const int presents = r.surface.presents;
    Tick(c.gap, r);
    EXPECT_EQ(r.scene.updates.size(), c.accepted ? 2u : 1u) << "gap " << c.gap;
    EXPECT_EQ(r.scene.draws, c.accepted ? 2 : 1);
    EXPECT_EQ(r.surface.presents, presents + (c.accepted ? 1 : 0));
    if (c.accepted) {
        EXPECT_NEAR(r.scene.updates[1], c.gap, 1e-9);
    }
    // After a long pause the stamp moved: the next ordinary tick is an ordinary step.
    Tick(0.03, r);
    ASSERT_FALSE(r.scene.updates.empty());
    const double expected = (!c.accepted && c.gap <= 0.01) ? c.gap + 0.03 : 0.03;
    EXPECT_NEAR(r.scene.updates.back(), expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameClockTest,
                         ::testing::Values(StepCase{0.005, false}, StepCase{0.01, false},
                                           StepCase{0.0101, true}, StepCase{1.0 / 35, true},
                                           StepCase{2.0, true}, StepCase{2.5, false},
                                           StepCase{3600.0, false}));

TEST_F(ViewTest, WallClockChangeNeitherFreezesNorJumpsTheScene) {
    ViewRig r;
    r.Make(clock, ViewPreferences{}, true);
    r.view->startAnimation();
    Tick(0.0, r);
    clock.wall -= 3600.0; // the clock is set back an hour mid-run
    Tick(0.03, r);
    clock.wall += 86400.0; // and forward a day
    Tick(0.03, r);
    ASSERT_EQ(r.scene.updates.size(), 3u);
    EXPECT_NEAR(r.scene.updates[1], 0.03, 1e-9);
    EXPECT_NEAR(r.scene.updates[2], 0.03, 1e-9);
}

TEST_F(ViewTest, SetupSeedsTheRandomGeneratorWithWallClockSeconds) {
    ViewRig r;
    clock.wall = 1234567.9;
    r.Make(clock, ViewPreferences{}, true);
    r.view->startAnimation();
    Tick(0.0, r);
    const int first = std::rand();
    std::srand(1234567u);
    EXPECT_EQ(first, std::rand());
}

TEST_F(ViewTest, FailedSetupShowsTheClearedScreenSaysSoOnceAndNeverStepsTheScene) {
    ViewRig r;
    r.Make(clock, ViewPreferences{}, true, false, false);
    r.view->startAnimation();
    ::testing::internal::CaptureStderr();
    Tick(0.0, r);
    for (int i = 0; i < 10; ++i)
        Tick(0.03, r);
    r.view->setFrameSize(kGLWidth, kGLHeight); // a resize does not retry or repeat the message
    Tick(0.03, r);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.scene.setups, 1);
    EXPECT_TRUE(r.scene.updates.empty());
    EXPECT_EQ(r.scene.draws, 0);
    EXPECT_FALSE(r.view->sceneReady());
    // One line naming the resource and where it was looked for.
    EXPECT_NE(err.find("\"quillon.trinketry\""), std::string::npos) << err;
    EXPECT_NE(err.find("/nowhere/data/"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    unsigned char rgb[3];
    CentrePixel(rgb); // the cleared screen: the view's clear colour (0.1, 0.1, 0.1)
    for (unsigned char c : rgb)
        EXPECT_NEAR(c, 26, 1);
}

TEST_F(ViewTest, AResourceDirectoryTooLongForThePathBuffersIsRefusedWithAMessage) {
    ViewRig r;
    r.Make(clock, ViewPreferences{}, true);
    ViewEnvironment env;
    env.surface = &r.surface;
    env.clock = &clock;
    env.resourceDir = "/" + std::string(kDataPathSize, 'd');
    env.makeScene = [&r] { return std::make_unique<RecordingScene>(r.scene, true); };
    TinselgroveView view(kGLWidth, kGLHeight, false, ViewPreferences{}, std::move(env));
    view.startAnimation();
    ::testing::internal::CaptureStderr();
    view.animateOneFrame();
    clock.monotonic += 0.03;
    view.animateOneFrame();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.scene.setups, 0);
    EXPECT_TRUE(r.scene.updates.empty());
    EXPECT_NE(err.find("too long"), std::string::npos) << err;
}

TEST_F(ViewTest, StopReleasesMusicAndDestructionCleansUpTheSceneOnce) {
    ViewRig r;
    r.Make(clock, MusicAndSound(false), true);
    r.view->startAnimation();
    Tick(0.0, r);
    Tick(0.03, r);
    r.view->stopAnimation();
    EXPECT_EQ(r.music.releases, 1);
    EXPECT_FALSE(r.view->isAnimating());
    Tick(0.03, r); // the host no longer ticks a stopped view; a stray tick does nothing
    EXPECT_EQ(r.scene.draws, 2);
    EXPECT_EQ(r.scene.cleanups, 0); // the scene stays in memory until destruction
    r.view.reset();
    EXPECT_EQ(r.scene.cleanups, 1);
    EXPECT_EQ(r.music.releases, 2);
}

TEST_F(ViewTest, FixedStepRunsExactlyTheGivenStep) {
    ViewRig r;
    r.Make(clock, ViewPreferences{}, true);
    r.view->startAnimation();
    for (int i = 0; i < 3; ++i)
        r.view->animateFixedStep(1.0 / 35.0);
    ASSERT_EQ(r.scene.updates.size(), 3u);
    for (double dt : r.scene.updates)
        EXPECT_EQ(dt, 1.0 / 35.0);
    unsigned char rgb[3];
    CentrePixel(rgb);
    EXPECT_EQ(rgb[1], 255); // the scene's drawing is what was presented
}

} // namespace
