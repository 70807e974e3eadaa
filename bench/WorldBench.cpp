// One world step (camera, sleigh with collisions, trail and animation, 3000 flakes) and the
// snowfall alone at 3000, 30000 and 100000 flakes.  The "allocs" counter is the number of
// allocations the program itself made per step after set-up; it must be 0.
#include "AllocCounter.h"
#include "WorldTestData.h"
#include "host/platform/EglContext.h"
#include "world/Snow.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

EglContext* Context() {
    static std::unique_ptr<EglContext> context;
    if (!context) {
        context = std::make_unique<EglContext>();
        if (!context->Create(256, 192))
            std::fprintf(stderr, "no headless OpenGL: %s\n", context->error().c_str());
    }
    context->MakeCurrent();
    return context.get();
}

bool HasBakedData() {
    struct stat st;
    return stat((std::string(TG_BAKED_DATA_DIR) + "/s.qpk").c_str(), &st) == 0 &&
           stat((std::string(TG_BAKED_DATA_DIR) + "/c.qpk").c_str(), &st) == 0;
}

// The baked data, or a grid city of 225 buildings with the test sleigh.
std::string DataDir(std::string* label) {
    if (HasBakedData()) {
        *label = "baked";
        return TG_BAKED_DATA_DIR;
    }
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/worldbench.XXXXXX";
        dir = mkdtemp(pattern);
        std::vector<worldtest::BoxSpec> groups;
        for (int i = 0; i < 15; ++i)
            for (int j = 0; j < 15; ++j) {
                const float x = -400 + i * 55.0f, z = -400 + j * 55.0f;
                groups.push_back({{x, 0, z},
                                  {x + 30, 20.0f + (i * 7 + j * 13) % 11 * 10.0f, z + 30},
                                  1 + (i + j) % 7});
            }
        groups.push_back({{-450, 0, -450}, {450, 0.1f, 450}, 10});
        worldtest::WriteCity(dir, groups);
        worldtest::WriteSleigh(dir);
    }
    *label = "grid";
    return dir;
}

void BM_WorldStep(benchmark::State& state) {
    Context();
    std::string label;
    SETTINGS settings;
    snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", DataDir(&label).c_str());
    settings.BGTYPE = 0;
    settings.WANTSOUND = false;
    settings.NUM_SNOW = 3000;
    srand(1);
    MAINCLASS world;
    if (!world.Setup(&settings, true)) {
        state.SkipWithError("world set-up failed");
        return;
    }
    const double dt = 1.0 / 35;
    double total = 0;
    size_t allocations = 0;
    for (auto _ : state) {
        total += dt;
        alloccount::Scope scope;
        glLoadIdentity();
        world.camera.Move(dt, &world);
        world.Move(dt, total);
        allocations += scope.allocations();
    }
    state.counters["allocs"] = static_cast<double>(allocations);
    state.SetLabel(label + " city, " + std::to_string(world.city->numBuildings) + " buildings");
}
BENCHMARK(BM_WorldStep)->Unit(benchmark::kMicrosecond);

// The snowfall with a sleigh that has no model: MoveSnow alone, then MoveSnow plus the vertex
// fill and draw call of DrawSnow.
void Snowfall(benchmark::State& state, bool draw) {
    Context();
    worldtest::BareWorld w;
    MAINCLASS& world = w.world;
    world.numFlakes = static_cast<int32_t>(state.range(0));
    srand(1);
    if (!world.SetupSnow()) {
        state.SkipWithError("no memory");
        return;
    }
    w.sleigh().speed = 40;
    world.camera.pos = VECTOR3D(0, 100, -60);
    world.camera.target = VECTOR3D(0, 100, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 600);
    glMatrixMode(GL_MODELVIEW);
    if (draw) { // the driver compiles its shaders on the first draw
        glLoadIdentity();
        world.DrawSnow();
        glFinish();
    }
    size_t allocations = 0;
    for (auto _ : state) {
        alloccount::Scope scope;
        world.MoveSnow(1.0 / 35);
        if (draw) {
            glLoadIdentity();
            world.DrawSnow();
            glFinish();
        }
        allocations += scope.allocations();
    }
    state.counters["allocs"] = static_cast<double>(allocations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SnowMove(benchmark::State& state) {
    Snowfall(state, false);
}
void BM_SnowMoveAndDraw(benchmark::State& state) {
    Snowfall(state, true);
}
BENCHMARK(BM_SnowMove)->Arg(3000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnowMoveAndDraw)->Arg(3000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
