// The world container: set-up paths (preview, sound on and failing), the frame step with the
// listener, sources and voice schedule, drawing in order, clean-up.
#include "HeadlessGL.h"
#include "TempDir.h"
#include "WorldTestData.h"
#include "sound/Sound.h"
#include "world/Snow.h"

#include <AL/al.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(VoiceSchedule, StartsAtOnceFollowsThreeSecondsThenWaitsTenToSixtyNine) {
    srand(5);
    float timer = 0;
    const double dt = 1.0 / 35;
    ASSERT_EQ(StepVoiceTimer(timer, dt), VoiceAction::kStart);
    EXPECT_EQ(timer, -1.0f);
    int follows = 0;
    VoiceAction a;
    while ((a = StepVoiceTimer(timer, dt)) == VoiceAction::kFollow)
        ++follows;
    EXPECT_EQ(a, VoiceAction::kReschedule);
    EXPECT_NEAR(follows, 3 * 35, 1);
    EXPECT_GE(timer, 10.0f);
    EXPECT_LE(timer, 69.0f);
    EXPECT_EQ(timer, static_cast<float>(static_cast<int>(timer)));
    const float delay = timer;
    int waits = 0;
    while ((a = StepVoiceTimer(timer, dt)) == VoiceAction::kNone)
        ++waits;
    EXPECT_EQ(a, VoiceAction::kStart);
    EXPECT_EQ(timer, -1.0f);
    EXPECT_NEAR(waits * dt, delay, 2 * dt);
}

TEST(VoiceSchedule, EveryRescheduledDelayIsAWholeNumberFrom10To69) {
    srand(9);
    for (int i = 0; i < 500; ++i) {
        float timer = -3.99f;
        ASSERT_EQ(StepVoiceTimer(timer, 0.02), VoiceAction::kReschedule);
        ASSERT_GE(timer, 10.0f);
        ASSERT_LE(timer, 69.0f);
    }
}

struct World : tgtest::GLTest {
    tgtest::TempDir dir;
    SETTINGS settings;
    void SetUp() override {
        tgtest::GLTest::SetUp();
        setenv("ALSOFT_DRIVERS", "null", 1);
        snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", dir.path().c_str());
        settings.NUM_SNOW = 200;
        settings.WANTSOUND = false;
        ASSERT_TRUE(worldtest::WriteCity(dir.path(), {{{-30, 0, -30}, {30, 40, 30}, 1},
                                                      {{60, 0, 60}, {90, 70, 80}, 5},
                                                      {{-400, -1, -400}, {400, 0, 400}, 0},
                                                      {{0, 0, 0}, {1, 1, 1}, 10}}));
        ASSERT_TRUE(worldtest::WriteSky(dir.path()));
        ASSERT_TRUE(worldtest::WriteSleigh(dir.path()));
        ASSERT_TRUE(worldtest::WriteSounds(dir.path()));
    }
    // One frame as the scene driver runs it.
    static void Frame(MAINCLASS& w, double dt, double total) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        w.camera.Move(dt, &w);
        w.Move(dt, total);
        glEnable(GL_CULL_FACE);
        glColor4f(1, 1, 1, 1);
        glPushMatrix();
        w.Draw(dt);
        glPopMatrix();
    }
};

TEST_F(World, PreviewMakesNoSoundAndKeepsTheSwitch) {
    settings.WANTSOUND = true;
    MAINCLASS w;
    ASSERT_TRUE(w.Setup(&settings, true));
    EXPECT_EQ(w.sound, nullptr);
    EXPECT_TRUE(settings.WANTSOUND);
    EXPECT_NE(w.city, nullptr);
    EXPECT_NE(w.sleigh, nullptr);
    EXPECT_NE(w.flakes, nullptr);
    EXPECT_EQ(w.numFlakes, 200);
}

TEST_F(World, SoundFailureSwitchesSoundOffButTheSceneRuns) {
    std::remove(dir.File("hohoho.wav").c_str());
    settings.WANTSOUND = true;
    MAINCLASS w;
    ASSERT_TRUE(w.Setup(&settings, false));
    EXPECT_EQ(w.sound, nullptr);
    EXPECT_FALSE(settings.WANTSOUND);
    Frame(w, 0.03, 0.03);
    EXPECT_EQ(w.voiceTimer, 0.0f); // the schedule runs only with sound
}

TEST_F(World, SoundFollowsTheCameraAndTheSleighAndTheVoiceStartsAtOnce) {
    settings.WANTSOUND = true;
    MAINCLASS w;
    ASSERT_TRUE(w.Setup(&settings, false));
    ASSERT_NE(w.sound, nullptr) << "OpenAL Soft's null backend should open";
    Frame(w, 1.0 / 35, 1.0 / 35);
    EXPECT_EQ(w.voiceTimer, -1.0f);
    ALint state = 0;
    alGetSourcei(w.sound->sources[1], AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);

    ALfloat listener[3], bells[3], wind[3], voice[3];
    alGetListenerfv(AL_POSITION, listener);
    alGetSourcefv(w.sound->sources[0], AL_POSITION, bells);
    alGetSourcefv(w.sound->sources[2], AL_POSITION, wind);
    EXPECT_FLOAT_EQ(listener[0], w.camera.pos.x);
    EXPECT_FLOAT_EQ(listener[1], w.camera.pos.y);
    EXPECT_FLOAT_EQ(bells[0], w.sleigh->pos.x);
    EXPECT_FLOAT_EQ(bells[2], w.sleigh->pos.z);
    EXPECT_FLOAT_EQ(wind[1], w.camera.pos.y);

    // During the next three seconds the voice rides with the sleigh.
    double total = 1.0 / 35;
    for (int i = 0; i < 35; ++i)
        Frame(w, 1.0 / 35, total += 1.0 / 35);
    alGetSourcefv(w.sound->sources[1], AL_POSITION, voice);
    EXPECT_FLOAT_EQ(voice[0], w.sleigh->pos.x);
    EXPECT_FLOAT_EQ(voice[1], w.sleigh->pos.y);
    for (int i = 0; i < 3 * 35; ++i)
        Frame(w, 1.0 / 35, total += 1.0 / 35);
    EXPECT_GE(w.voiceTimer, 9.9f);
    EXPECT_LE(w.voiceTimer, 69.0f);

    w.Cleanup();
    EXPECT_EQ(w.sound, nullptr);
}

// The listener's velocity from the camera's steps: steady motion passes, swoops are limited,
// cuts and the first frame are no motion at all.
TEST(EyeVelocity, FollowsSteadyMotionLimitsSwoopsAndIgnoresCuts) {
    struct Case {
        const char* name;
        float stepPerFrame; // units along x per 1/35 s frame
        float wantSpeed;
    };
    const Case cases[] = {{"riding with the team", 40.0f / 35, 40.0f},
                          {"standing still", 0.0f, 0.0f},
                          {"swooping after a cut", 200.0f / 35, kMaxEyeSpeed},
                          {"a new fixed view every frame", 500.0f / 35, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VECTOR3D last, velocity;
        bool known = false;
        StepEyeVelocity(VECTOR3D(3, 4, 5), 1.0 / 35, last, velocity, known);
        EXPECT_TRUE(known);
        EXPECT_EQ(velocity.x, 0.0f) << "one position is no motion yet";
        for (int i = 1; i <= 140; ++i)
            StepEyeVelocity(VECTOR3D(3 + c.stepPerFrame * i, 4, 5), 1.0 / 35, last, velocity,
                            known);
        EXPECT_NEAR(velocity.x, c.wantSpeed, 0.5f);
        EXPECT_EQ(velocity.y, 0.0f);
    }
}

TEST_F(World, FramesRenderInBothBackgroundsAndLeaveFogOff) {
    for (const int bg : {0, 1}) {
        settings.BGTYPE = bg;
        MAINCLASS w;
        ASSERT_TRUE(w.Setup(&settings, true)) << bg;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 256.0 / 192.0, 1, bg ? 3000 : 600);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        double total = 0;
        for (int i = 0; i < 70; ++i) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Frame(w, 1.0 / 35, total += 1.0 / 35);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << bg;
        EXPECT_FALSE(glIsEnabled(GL_FOG)) << bg;
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << bg;
        glMatrixMode(GL_MODELVIEW);
    }
}

// The sky and the sleigh are drawn with their textures: a package with fewer textures than its
// materials loads, but the world refuses it rather than bind past the array.
TEST_F(World, ModelsDrawnWithTexturesNeedEveryMaterialsTexture) {
    settings.BGTYPE = 1;
    for (const char* name : {"b1.qpk", "s.qpk"}) {
        SCOPED_TRACE(name);
        MS3DModelDesc model;
        worldtest::AddBoxGroup(&model, {{-1, -1, -1}, {1, 1, 1}, 0});
        ASSERT_TRUE(worldtest::WritePackage(dir.File(name), model, 0));
        MAINCLASS w;
        EXPECT_FALSE(w.Setup(&settings, true));
        w.Cleanup();
        ASSERT_TRUE(worldtest::WriteSky(dir.path()));
        ASSERT_TRUE(worldtest::WriteSleigh(dir.path()));
        MAINCLASS whole;
        EXPECT_TRUE(whole.Setup(&settings, true));
        whole.Cleanup();
    }
}

TEST_F(World, FailedSetupLeavesAPartialWorldThatCleansUp) {
    std::remove(dir.File("s.qpk").c_str());
    MAINCLASS w;
    EXPECT_FALSE(w.Setup(&settings, true));
    EXPECT_NE(w.city, nullptr);
    EXPECT_NE(w.sleigh, nullptr);
    EXPECT_EQ(w.flakes, nullptr);
    w.Draw(0.03); // draws: both exist; the sleigh has no textures and draws nothing
    w.Cleanup();
    w.Cleanup();
    EXPECT_EQ(w.city, nullptr);
    EXPECT_EQ(w.sleigh, nullptr);
}

} // namespace
