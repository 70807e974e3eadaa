// After set-up a frame of the world (camera, flight, collisions, trail, snow, sound, drawing)
// allocates nothing.
#include "AllocCounter.h"
#include "HeadlessGL.h"
#include "TempDir.h"
#include "WorldTestData.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct NoAlloc : tgtest::GLTest {};

int* volatile keep = nullptr;

TEST(AllocCounter, CountsTheProgramsOwnAllocations) {
    alloccount::Scope scope;
    keep = new int(3);
    EXPECT_EQ(scope.allocations(), 1u);
    delete keep;
}

TEST_F(NoAlloc, FramesAfterSetupAllocateNothing) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    tgtest::TempDir dir;
    ASSERT_TRUE(worldtest::WriteCity(dir.path(), {{{-30, 0, -30}, {30, 40, 30}, 1},
                                                  {{60, 0, 60}, {90, 70, 80}, 5},
                                                  {{0, 0, 0}, {1, 1, 1}, 10}}));
    ASSERT_TRUE(worldtest::WriteSky(dir.path()));
    ASSERT_TRUE(worldtest::WriteSleigh(dir.path()));
    ASSERT_TRUE(worldtest::WriteSounds(dir.path()));
    SETTINGS settings;
    snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", dir.path().c_str());
    settings.NUM_SNOW = 3000;
    settings.WANTSOUND = true;
    MAINCLASS world;
    ASSERT_TRUE(world.Setup(&settings, false));

    size_t allocations = 0;
    double total = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        const double dt = frame % 100 == 99 ? 2.0 : 1.0 / 35; // long steps change views
        total += dt;
        alloccount::Scope scope;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        world.camera.Move(dt, &world);
        world.Move(dt, total);
        glPushMatrix();
        world.Draw(dt);
        glPopMatrix();
        allocations += scope.allocations();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_NE(world.sound, nullptr);
}

} // namespace
