// The whole scene (driver, world, layers, sound on OpenAL Soft's null backend) stepped at the
// view's 1/35 s tick over the baked data: the world's invariants hold on every frame, and
// memory after the first minute of scene time does not grow.
//
// TG_SOAK_SECONDS sets the scene time of each run (default 70 s, scripts/soak.sh uses two
// hours); TG_SOAK_SIZE the viewport, e.g. 128x96 (default 64x48); TG_SOAK_DRAW_EVERY N draws
// the 3D world on every Nth frame only (default 35: once a scene second), so that hours of scene
// time fit in less wall time on software OpenGL: the other frames run the same camera and world
// steps, the sound and the layers, exactly as a drawn frame does.
#include "HeadlessGL.h"
#include "host/FreedMemory.h"
#include "scene/SSMain.h"
#include "world/Camera.h"
#include "world/MainClass.h"
#include "world/Sleigh.h"
#include "world/Snow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kTick = 1.0 / 35.0;
// The software rasteriser keeps each frame's binned geometry on the heap until it reuses that
// frame's slot, a few frames later: with the most snow a dense view holds tens of MiB.  So
// memory is sampled once a scene second on the frame before the world is drawn again (the
// frames in between are light), and, as the view does, freed memory goes back to the system
// once a scene minute, just before that minute's sample.  With a little snow, resident memory
// at the minute samples after the first may exceed the first by at most kRssWarmUpKiB.  With
// the most snow it rises and falls by tens of MiB with the snow in view, so in runs of ten
// minutes or more the part of it that the heap in use does not account for (code, mappings,
// fragmentation) is judged instead: its highest minute sample in the last half may exceed the
// first half's by at most kRssWarmUpKiB.  In those runs a leak is also found by the floor of
// the heap in use, which may not rise from the second quarter to the last by more than
// kHeapSlackKiB: with a little snow, and with the most snow when the world is not drawn (the
// rasteriser's share of the heap follows the flakes in view).
constexpr long kRssWarmUpKiB = 8 * 1024;
constexpr long kHeapSlackKiB = 1024;

// Under AddressSanitizer its own allocator and quarantine own the heap: memory is not judged.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasurable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif
#else
constexpr bool kMemoryMeasurable = true;
#endif

bool Finite(VECTOR3D v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double Distance(VECTOR3D a, VECTOR3D b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double EnvSeconds() {
    const char* s = std::getenv("TG_SOAK_SECONDS");
    const double v = s ? std::atof(s) : 0.0;
    return v > 0 ? v : 70.0;
}

int EnvDrawEvery() {
    const char* s = std::getenv("TG_SOAK_DRAW_EVERY");
    const int n = s ? std::atoi(s) : 35;
    return n > 0 ? n : 1;
}

// What SSMAIN::Draw does on a frame, less drawing the world.
void StepWithoutDrawingTheWorld(SSMAIN& scene) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    scene.ReshapeAndZoom(1.0f, scene.farPlane);
    scene.world->camera.Move(scene.frameTime, scene.world);
    scene.world->Move(scene.frameTime, scene.elapsed);
    scene.DoOverlay();
}

void EnvSize(int& w, int& h) {
    w = 64;
    h = 48;
    if (const char* s = std::getenv("TG_SOAK_SIZE"))
        if (std::sscanf(s, "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > tgtest::kGLWidth ||
            h > tgtest::kGLHeight) {
            w = 64;
            h = 48;
        }
}

// Allocated blocks, in the heap proper and in mappings of their own.
long HeapInUseKiB() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

struct Sample {
    long minute, rssKiB, heapKiB;
};

// Every scene minute for the first ten, then every ten minutes: where any growth happened.
void PrintTimeline(const char* name, const std::vector<Sample>& samples) {
    std::printf("[ soak ] %s, RSS / heap in use (KiB) by scene minute:", name);
    for (const Sample& s : samples)
        if (s.minute <= 10 || s.minute % 10 == 0)
            std::printf(" %ld:%ld/%ld", s.minute, s.rssKiB, s.heapKiB);
    std::printf("\n");
}

bool BakedDataPresent() {
    struct stat st {};
    for (const char* name : {"c.qpk", "b1.qpk", "s.qpk", "quillon.trinketry"})
        if (stat((std::string(TG_BAKED_DATA_DIR) + "/" + name).c_str(), &st) != 0)
            return false;
    return true;
}

// Empty when every invariant holds, else what broke.
std::string CheckWorld(const MAINCLASS& world) {
    const ONESLEIGH& s = *world.sleigh;
    const ONECAMERA& cam = world.camera;
    if (!Finite(s.pos) || !Finite(s.dir) || !Finite(s.angles) || !Finite(s.turnRates) ||
        !std::isfinite(s.speed) || !std::isfinite(s.turnRate))
        return "sleigh state not finite";
    if (!Finite(cam.pos) || !Finite(cam.target) || !Finite(cam.up))
        return "camera not finite";
    if (s.pos.y < 25.0f)
        return "sleigh below 25: " + std::to_string(s.pos.y);
    if (std::fabs(s.angles.x) > 45.0f || std::fabs(s.angles.z) > 45.0f)
        return "pitch or roll beyond 45: " + std::to_string(s.angles.x) + ", " +
               std::to_string(s.angles.z);
    for (int i = 0; i < 3; ++i) {
        if (!Finite(s.followerPos[i]) || !Finite(s.followerAngles[i]))
            return "segment " + std::to_string(i) + " not finite";
        const double d = Distance(s.followerPos[i], VECTOR3D{0, 0, 0});
        if (d > 10.0)
            return "segment " + std::to_string(i) + " " + std::to_string(d) + " from the lead";
    }
    if (s.wantTrail)
        for (int j = 0; j < s.trailLength; ++j)
            if (!Finite(s.trailA[j]) || !Finite(s.trailB[j]))
                return "trail point " + std::to_string(j) + " not finite";
    const double eye = Distance(cam.pos, s.pos);
    if (eye > 1500.0)
        return "camera eye " + std::to_string(eye) + " from the sleigh";
    for (int k = 0; k < world.numFlakes; ++k) {
        const SNOWFLAKE& fl = world.flakes[k];
        if (!Finite(fl.pos) || !Finite(fl.vel) || !std::isfinite(fl.alpha) ||
            !std::isfinite(fl.speedFactor))
            return "flake " + std::to_string(k) + " not finite";
    }
    return {};
}

struct SoakCase {
    const char* name;
    int32_t background;   // 0 fog, 1 sky
    int64_t snow;         // flakes
    bool flatAfterMinute; // resident memory judged from the first minute on
    // The floor of the heap in use judged.  Not with the most snow drawn: the rasteriser keeps
    // the binned geometry of the last frame drawn on the heap, tens of MiB that rise and fall
    // with the flakes in view for minutes at a time.  Its undrawn run judges the rest.
    bool heapFloor;
    bool drawsWorld; // false: every frame runs as the frames between drawn ones do
};

class Soak : public tgtest::GLTest, public ::testing::WithParamInterface<SoakCase> {};

TEST_P(Soak, InvariantsHoldAndMemoryStaysFlat) {
    if (!BakedDataPresent())
        GTEST_SKIP() << "no baked data in " << TG_BAKED_DATA_DIR << " (build tinselgrove-data)";
    setenv("ALSOFT_DRIVERS", "null", 0); // sound runs, nobody hears it
    const SoakCase& c = GetParam();
    const double seconds = EnvSeconds();
    int w, h;
    EnvSize(w, h);
    const int drawEvery = c.drawsWorld ? EnvDrawEvery() : 0;

    SETTINGS settings; // the defaults, sound included
    settings.BGTYPE = c.background;
    settings.NUM_SNOW = c.snow;
    srand(2026);
    glViewport(0, 0, w, h);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    SSMAIN scene;
    ASSERT_TRUE(scene.Setup(false, w, h, &settings, TG_BAKED_DATA_DIR));
    ASSERT_TRUE(scene.world && scene.world->sleigh && scene.world->city);
    const bool sound = scene.world->sound != nullptr;

    const long frames = std::lround(seconds / kTick);
    const long minuteFrame = std::lround(60.0 / kTick);
    const long halfFrame = std::max(minuteFrame, 35 * (frames / 70));
    const long quarterFrame = frames / 4;
    const bool checkHeap = frames >= 10 * minuteFrame;
    long rssMinute = 0, rssHalf = 0, rssPeak = 0;         // at the minute samples
    long rssHighest = 0;                                  // at any sample: between the trims
    long beyondHeapFirstHalf = 0, beyondHeapLastHalf = 0; // RSS less heap: highest per half
    double trimMaxMs = 0.0;
    long heapFloorEarly = -1, heapFloorLate = -1; // lowest heap in use, 2nd and 4th quarter
    long minuteHeapFloor = -1;                    // lowest heap in use this scene minute
    std::vector<Sample> timeline;
    timeline.reserve(static_cast<size_t>(seconds / 60) + 2);
    const auto start = std::chrono::steady_clock::now();
    for (long f = 1; f <= frames; ++f) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.Update(kTick);
        if (drawEvery > 0 && f % drawEvery == 0)
            scene.Draw();
        else
            StepWithoutDrawingTheWorld(scene);
        const std::string broken = CheckWorld(*scene.world);
        ASSERT_TRUE(broken.empty()) << "frame " << f << " (" << f * kTick << " s): " << broken;
        const long g = f + 1; // the world is drawn next on frame g when drawEvery is 35
        if (g % 35 == 0) {    // once a scene second: finish the frame, then measure
            glFinish();
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << f;
            const bool minute = g % minuteFrame == 0;
            if (minute) {
                const auto t0 = std::chrono::steady_clock::now();
                ReturnFreedMemory();
                trimMaxMs = std::max(trimMaxMs, std::chrono::duration<double, std::milli>(
                                                    std::chrono::steady_clock::now() - t0)
                                                    .count());
            }
            const long rss = ResidentKiB();
            if (g == minuteFrame)
                rssMinute = rss;
            if (g == halfFrame)
                rssHalf = rss;
            if (minute && g > minuteFrame && rss > rssPeak)
                rssPeak = rss;
            if (g > minuteFrame && rss > rssHighest)
                rssHighest = rss;
            const long heap = HeapInUseKiB();
            if (minute && g <= frames / 2)
                beyondHeapFirstHalf = std::max(beyondHeapFirstHalf, rss - heap);
            if (minute && g > frames / 2)
                beyondHeapLastHalf = std::max(beyondHeapLastHalf, rss - heap);
            if (checkHeap && g > quarterFrame && g <= 2 * quarterFrame &&
                (heapFloorEarly < 0 || heap < heapFloorEarly))
                heapFloorEarly = heap;
            if (checkHeap && g > 3 * quarterFrame && (heapFloorLate < 0 || heap < heapFloorLate))
                heapFloorLate = heap;
            minuteHeapFloor = minuteHeapFloor < 0 ? heap : std::min(minuteHeapFloor, heap);
            if (minute) {
                timeline.push_back({g / minuteFrame, rss, heap});
                // As it goes, so that a long run shows its course while it lasts.
                std::printf("[ soak ] %s minute %ld: RSS %ld KiB, heap in use %ld KiB (lowest "
                            "this minute %ld), wall %.0f s\n",
                            c.name, g / minuteFrame, rss, heap, minuteHeapFloor,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                                .count());
                std::fflush(stdout);
                minuteHeapFloor = -1;
            }
        }
    }
    glFinish();
    const long rssEnd = ResidentKiB();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "[ soak ] %s: %ld frames (world drawn every %d), %.0f s scene time in %.0f s, "
        "sound %s, RSS at 1 min %ld KiB, half-way %ld KiB, highest minute sample after "
        "1 min %ld KiB, highest between trims %ld KiB, at the end %ld KiB; lowest heap "
        "in use in the second quarter %ld KiB, in the last %ld KiB; resident beyond the heap "
        "at most %ld KiB in the first half, %ld KiB in the last; longest trim %.1f ms\n",
        c.name, frames, drawEvery, frames * kTick, wall, sound ? "on" : "off", rssMinute, rssHalf,
        rssPeak, rssHighest, rssEnd, heapFloorEarly, heapFloorLate, beyondHeapFirstHalf,
        beyondHeapLastHalf, trimMaxMs);
    PrintTimeline(c.name, timeline);
    RecordProperty("frames", static_cast<int>(frames));
    RecordProperty("rssMinuteKiB", static_cast<int>(rssMinute));
    RecordProperty("rssEndKiB", static_cast<int>(rssEnd));
    if (kMemoryMeasurable && c.flatAfterMinute && frames > minuteFrame) {
        EXPECT_LE(rssPeak, rssMinute + kRssWarmUpKiB) << "resident memory grows";
    }
    if (kMemoryMeasurable && checkHeap) {
        EXPECT_LE(beyondHeapLastHalf, beyondHeapFirstHalf + kRssWarmUpKiB)
            << "resident memory beyond the heap keeps growing";
        if (c.heapFloor) {
            EXPECT_LE(heapFloorLate, heapFloorEarly + kHeapSlackKiB) << "the heap leaks";
        }
    }
    scene.Cleanup();
}

INSTANTIATE_TEST_SUITE_P(
    Scene, Soak,
    ::testing::Values(SoakCase{"Defaults", 1, 3000, true, true, true},
                      SoakCase{"FogMaxSnow", 0, 100000, false, false, true},
                      SoakCase{"FogMaxSnowUndrawn", 0, 100000, false, true, false}),
    [](const ::testing::TestParamInfo<SoakCase>& info) { return std::string(info.param.name); });

} // namespace
