// Thirty minutes of scene time over the baked city at the frame clock's normal, slow and
// slowest steps: nothing may become infinite, sink, over-bank, scatter, lose the sleigh or fly
// into a building; and the film as a viewer sees it, at the normal step.
#include "FilmMeasure.h"
#include "HeadlessGL.h"
#include "TempDir.h"
#include "WorldTestData.h"
#include "world/Camera.h"
#include "world/City.h"
#include "world/MainClass.h"
#include "world/Sleigh.h"
#include "world/Snow.h"

#include "world/Settings.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool Finite(VECTOR3D v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
float Length(VECTOR3D v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

bool BakedDataPresent() {
    struct stat st;
    for (const char* name : {"c.qpk", "b1.qpk", "s.qpk"})
        if (stat((std::string(TG_BAKED_DATA_DIR) + "/" + name).c_str(), &st) != 0)
            return false;
    return true;
}

struct LongRun : tgtest::GLTest, ::testing::WithParamInterface<double> {
    void Run(const std::string& dataDir, const char* label);
};

// A grid of 15 x 15 buildings, 20 to 120 high, on streets within +-400, and the test sleigh.
std::string WriteGridCity(const tgtest::TempDir& dir) {
    std::vector<worldtest::BoxSpec> groups;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 15; ++j) {
            const float x = -400 + i * 55.0f, z = -400 + j * 55.0f;
            const float h = 20.0f + static_cast<float>((i * 7 + j * 13) % 11) * 10.0f;
            groups.push_back({{x, 0, z}, {x + 30, h, z + 30}, 1 + (i + j) % 7});
        }
    groups.push_back({{-450, -1, -450}, {450, 0, 450}, 0});
    groups.push_back({{-450, 0, -450}, {450, 0.1f, 450}, 10});
    EXPECT_TRUE(worldtest::WriteCity(dir.path(), groups));
    EXPECT_TRUE(worldtest::WriteSky(dir.path()));
    EXPECT_TRUE(worldtest::WriteSleigh(dir.path()));
    return dir.path();
}

TEST_P(LongRun, InvariantsHoldForThirtyMinutesOverTheBakedCity) {
    if (!BakedDataPresent())
        GTEST_SKIP() << "no baked data in " << TG_BAKED_DATA_DIR << " (build tinselgrove-bake)";
    Run(TG_BAKED_DATA_DIR, "baked city");
}

TEST_P(LongRun, InvariantsHoldForThirtyMinutesOverAGridCity) {
    tgtest::TempDir dir;
    Run(WriteGridCity(dir), "grid city");
}

void LongRun::Run(const std::string& dataDir, const char* label) {
    const double dt = GetParam();
    SETTINGS settings;
    snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", dataDir.c_str());
    settings.WANTSOUND = false;
    settings.NUM_SNOW = 3000;
    srand(2026);
    MAINCLASS world;
    ASSERT_TRUE(world.Setup(&settings, true));
    const ONESLEIGH& s = *world.sleigh;
    const ONECITY& city = *world.city;
    const ONECAMERA& cam = world.camera;

    const int frames = static_cast<int>(std::lround(30 * 60 / dt));
    int insideFrames = 0, viewChanges = 0;
    float lowest = 1e9f, furthestFollower = 0, furthestEye = 0;
    double total = 0;
    glMatrixMode(GL_MODELVIEW);
    for (int f = 0; f < frames; ++f) {
        total += dt;
        glLoadIdentity();
        world.camera.Move(dt, &world);
        world.Move(dt, total);

        viewChanges += cam.modeChanged;
        for (int b = 0; b < city.numBuildings; ++b)
            if (InsideBuilding(city.buildings[b], s.pos)) {
                ++insideFrames;
                break;
            }
        ASSERT_TRUE(Finite(s.pos) && Finite(s.dir) && Finite(s.angles) && Finite(s.turnRates))
            << "frame " << f;
        ASSERT_TRUE(std::isfinite(s.speed) && std::isfinite(s.turnRate)) << "frame " << f;
        ASSERT_TRUE(Finite(cam.pos) && Finite(cam.target) && Finite(cam.up)) << "frame " << f;
        ASSERT_GE(s.pos.y, 25.0f) << "frame " << f;
        ASSERT_LE(std::fabs(s.angles.x), 45.0f) << "frame " << f;
        ASSERT_LE(std::fabs(s.angles.z), 45.0f) << "frame " << f;
        lowest = std::fmin(lowest, s.pos.y);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(Finite(s.followerPos[i]) && Finite(s.followerAngles[i])) << "frame " << f;
            const float d = Length(s.followerPos[i]);
            ASSERT_LE(d, 10.0f) << "frame " << f << " segment " << i;
            furthestFollower = std::fmax(furthestFollower, d);
        }
        if (s.wantTrail) {
            ASSERT_TRUE(Finite(s.trailA[0]) && Finite(s.trailB[0])) << "frame " << f;
        }
        const float eye = std::sqrt(static_cast<float>(DistanceBetweenVectors(cam.pos, s.pos)));
        ASSERT_LE(eye, 1500.0f) << "frame " << f;
        furthestEye = std::fmax(furthestEye, eye);
        for (int k = 0; k < world.numFlakes; ++k) {
            const SNOWFLAKE& fl = world.flakes[k];
            ASSERT_TRUE(Finite(fl.pos) && std::isfinite(fl.alpha) && std::isfinite(fl.speedFactor))
                << "frame " << f << " flake " << k;
        }
    }
    printf("[ long run ] %s, dt %.4f s: %d frames, %d inside a building box, %d view changes, "
           "lowest %.2f, furthest follower %.2f, furthest eye %.1f\n",
           label, dt, frames, insideFrames, viewChanges, lowest, furthestFollower, furthestEye);
    RecordProperty("insideFrames", insideFrames);
    EXPECT_EQ(insideFrames, 0) << "the lead flew into a building";
    RecordProperty("viewChanges", viewChanges);
}

// The film as a viewer sees it: half an hour at the normal step over the baked city, for two
// seeds, one under the night sky and one in the fog (whose end, 500, lies beyond the range).
struct Film : tgtest::GLTest, ::testing::WithParamInterface<std::pair<unsigned, int>> {};

TEST_P(Film, TheTeamIsOnScreenAndNothingIsInsideAWall) {
    if (!BakedDataPresent())
        GTEST_SKIP() << "no baked data in " << TG_BAKED_DATA_DIR << " (build tinselgrove-bake)";
    const double dt = 1.0 / 35;
    SETTINGS settings;
    snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", TG_BAKED_DATA_DIR);
    settings.WANTSOUND = false;
    settings.BGTYPE = GetParam().second;
    srand(GetParam().first);
    MAINCLASS world;
    ASSERT_TRUE(world.Setup(&settings, true));
    worldtest::FilmMeasure film(kSightRange);
    double total = 0;
    glMatrixMode(GL_MODELVIEW);
    for (int f = 0; f < 30 * 60 * 35; ++f) {
        total += dt;
        glLoadIdentity();
        world.camera.Move(dt, &world);
        world.Move(dt, total);
        film.Frame(world, dt);
    }
    const worldtest::FilmTotals& t = film.totals();
    printf("[ film ] seed %u, %s: %s\n", GetParam().first, settings.BGTYPE ? "sky" : "fog",
           t.Summary().c_str());
    EXPECT_GE(t.seen, 0.90 * t.frames) << t.Summary();
    EXPECT_GE(t.viewSeen[kRooftopView], 0.75 * t.viewFrames[kRooftopView]) << t.Summary();
    EXPECT_GE(t.viewSeen[kStreetView], 0.75 * t.viewFrames[kStreetView]) << t.Summary();
    EXPECT_EQ(t.teamInside, 0) << t.Summary();
    EXPECT_EQ(t.eyeInsideSettled, 0) << t.Summary();
    EXPECT_EQ(t.eyeThroughWall, 0) << t.Summary();
    EXPECT_EQ(t.eyeBelowGround, 0) << t.Summary();
    EXPECT_LT(t.noseDownLow, 0.002 * t.frames) << t.Summary();
    // Every view runs its full 10 to 19 seconds: none is cut short by a wall.
    EXPECT_GE(t.shortestView, 10.0 - 1e-3) << t.Summary();
    EXPECT_LE(t.longestView, 20.0) << t.Summary();
    for (int m = 0; m < 5; ++m)
        EXPECT_GT(t.viewFrames[m], 0) << "view " << m << " never chosen";
}

// Why one background per seed is enough above: the background changes what is drawn, not
// the flight or the camera; a minute of both from one seed goes the same way.
struct FilmBackground : tgtest::GLTest {};

TEST_F(FilmBackground, ChangesNothingOfTheFlightOrTheCamera) {
    if (!BakedDataPresent())
        GTEST_SKIP() << "no baked data in " << TG_BAKED_DATA_DIR << " (build tinselgrove-bake)";
    std::vector<VECTOR3D> track[2];
    for (int bg = 0; bg < 2; ++bg) {
        SETTINGS settings;
        snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", TG_BAKED_DATA_DIR);
        settings.WANTSOUND = false;
        settings.BGTYPE = bg;
        srand(99);
        MAINCLASS world;
        ASSERT_TRUE(world.Setup(&settings, true));
        double total = 0;
        for (int f = 0; f < 60 * 35; ++f) {
            total += 1.0 / 35;
            glLoadIdentity();
            world.camera.Move(1.0 / 35, &world);
            world.Move(1.0 / 35, total);
            track[bg].push_back(world.sleigh->pos);
            track[bg].push_back(world.camera.pos);
        }
    }
    ASSERT_EQ(track[0].size(), track[1].size());
    for (size_t i = 0; i < track[0].size(); ++i)
        ASSERT_TRUE(CompareVectors(track[0][i], track[1][i])) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(SeedsAndBackgrounds, Film,
                         ::testing::Values(std::make_pair(2026u, 1), std::make_pair(7u, 0)),
                         [](const ::testing::TestParamInfo<std::pair<unsigned, int>>& info) {
                             return "Seed" + std::to_string(info.param.first) +
                                    (info.param.second ? "Sky" : "Fog");
                         });

INSTANTIATE_TEST_SUITE_P(Steps, LongRun, ::testing::Values(1.0 / 35, 0.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param < 0.1 ? std::string("Normal")
                                    : info.param < 1 ? std::string("HalfSecond")
                                                     : std::string("TwoSeconds");
                         });

} // namespace
