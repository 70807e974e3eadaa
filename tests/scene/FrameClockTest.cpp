#include "scene/FrameClock.h"
#include "scene/SSMain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Action = FrameClock::Action;

TEST(FrameClockTest, StepsAreResetAcceptedOrSkipped) {
    struct Case {
        double dt;
        Action action;
    };
    const Case cases[] = {
        {2.5, Action::Reset},  {2.0000001, Action::Reset}, {2.0, Action::Accept},
        {0.5, Action::Accept}, {0.0101, Action::Accept},   {0.01, Action::Skip},
        {0.005, Action::Skip}, {0.0, Action::Skip},
    };
    for (const Case& c : cases) {
        FrameClock clock; // stamped at 0, so dt is exactly the tick time
        clock.Stamp(0.0);
        const FrameClock::Result r = clock.Tick(c.dt);
        EXPECT_EQ(r.action, c.action) << c.dt;
        EXPECT_EQ(r.dt, c.dt);
        EXPECT_EQ(clock.stamp(), c.action == Action::Skip ? 0.0 : c.dt);
    }
}

TEST(FrameClockTest, LongPausesOnlyMoveTheStamp) {
    FrameClock clock;
    clock.Stamp(10.0);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(clock.Tick(10.0 + 2.5 * i).action, Action::Reset);
        EXPECT_DOUBLE_EQ(clock.stamp(), 10.0 + 2.5 * i);
    }
    // The next ordinary tick is a normal step from the last stamp.
    const FrameClock::Result r = clock.Tick(20.0 + 1.0 / 35.0);
    EXPECT_EQ(r.action, Action::Accept);
    EXPECT_NEAR(r.dt, 1.0 / 35.0, 1e-9);
}

TEST(FrameClockTest, ShortTicksAccumulateIntoTheNextAcceptedStep) {
    FrameClock clock;
    clock.Stamp(0.0);
    EXPECT_EQ(clock.Tick(0.005).action, Action::Skip);
    EXPECT_EQ(clock.Tick(0.010).action, Action::Skip);
    const FrameClock::Result r = clock.Tick(0.015);
    EXPECT_EQ(r.action, Action::Accept);
    EXPECT_DOUBLE_EQ(r.dt, 0.015);
    EXPECT_DOUBLE_EQ(clock.stamp(), 0.015);
}

TEST(FrameClockTest, NeverStampedClockResetsFirst) {
    // After a failed scene set-up no stamp was taken: the first tick only stamps.
    FrameClock clock;
    EXPECT_EQ(clock.Tick(5000.0).action, Action::Reset);
    EXPECT_EQ(clock.Tick(5000.02).action, Action::Accept);
}

TEST(SceneClockTest, UpdateAccumulatesElapsedAndKeepsTheStep) {
    SSMAIN scene;
    scene.Update(0.02);
    scene.Update(0.02);
    EXPECT_DOUBLE_EQ(scene.elapsed, 0.04);
    EXPECT_DOUBLE_EQ(scene.frameTime, 0.02);
    scene.Update(1.5);
    EXPECT_DOUBLE_EQ(scene.elapsed, 1.54);
    EXPECT_DOUBLE_EQ(scene.frameTime, 1.5);
}

TEST(SceneClockTest, ConstructorGivesTheInitialState) {
    SSMAIN s;
    EXPECT_EQ(s.elapsed, 0.0);
    EXPECT_FALSE(s.preview);
    EXPECT_EQ(s.overlayTimer, 130.0f);
    EXPECT_FALSE(s.overlayShown);
    EXPECT_FALSE(s.overlayFromTop);
    EXPECT_EQ(s.overlayPos.y, -35.0f);
    EXPECT_EQ(s.overlayImage, 5u);
    EXPECT_EQ(s.veilTimer, 100.0f);
    EXPECT_EQ(s.veilAlpha, 0.0f);
    EXPECT_FALSE(s.introDone);
    EXPECT_EQ(s.introSlide, 1.0f);
    EXPECT_EQ(s.titleAlpha, -5.0f);
    EXPECT_EQ(s.subtitleAlpha, -1.0f);
    EXPECT_EQ(s.textureCount, 0);
    EXPECT_EQ(s.textures, nullptr);
    EXPECT_EQ(s.world, nullptr);
    EXPECT_FALSE(s.IsReady());
}

TEST(DataPathTest, DirectoryMustLeaveRoomForTheLongestFileName) {
    // 1024 bytes hold the directory, its "/", the longest name and the terminator.
    const size_t room = kDataPathSize - 1 - kLongestSceneFileName; // directory plus its "/"
    struct Case {
        size_t length;
        bool slash;
        bool fits;
    };
    const Case cases[] = {
        {1, false, true},   {room - 1, false, true}, {room, false, false},
        {room, true, true}, {room + 1, true, false}, {5000, false, false},
    };
    for (const Case& c : cases) {
        std::string dir = "/" + std::string(c.length - 1, 'd');
        if (c.slash)
            dir.back() = '/';
        EXPECT_EQ(DataPathFits(dir.c_str(), kLongestSceneFileName), c.fits)
            << c.length << (c.slash ? " with slash" : "");
    }
    EXPECT_FALSE(DataPathFits(nullptr, kLongestSceneFileName));
    EXPECT_EQ(std::string(kScenePackageName).size(), kLongestSceneFileName);
}

TEST(ClockTest, GivesALocalTimeOfDay) {
    int hour = -1, minute = -1, second = -1;
    Clock(&hour, &minute, &second);
    EXPECT_GE(hour, 0);
    EXPECT_LE(hour, 23);
    EXPECT_GE(minute, 0);
    EXPECT_LE(minute, 59);
    EXPECT_GE(second, 0);
    EXPECT_LE(second, 60); // a leap second
    Clock(nullptr, nullptr, nullptr);
}

} // namespace
