// MS3D models: the per-frame skinning step, loading and immediate-mode drawing, for models
// from sleigh size (about 2000 vertices) up to city size.
#include "assets/ModelPackage.h"
#include "host/platform/EglContext.h"
#include "model/MS3DWriter.h"
#include "model/MilkshapeModel.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

// A strip of `quads` quads bent along a chain of 16 joints, each with 25 rotation and 25
// translation keys over one second, as the sleigh's gallop has.
MS3DModelDesc Strip(int quads) {
    const int joints = 16;
    MS3DModelDesc d;
    d.animationFps = 24.0f;
    for (int i = 0; i <= quads; ++i) {
        const int8_t joint = static_cast<int8_t>(i * joints / (quads + 1));
        const float x = static_cast<float>(i) / quads;
        d.vertices.push_back({{x, 0, 0}, joint});
        d.vertices.push_back({{x, 1, 0}, joint});
    }
    MS3DModelDesc::Group group;
    group.name = "strip";
    for (int i = 0; i < quads; ++i) {
        const uint16_t a = static_cast<uint16_t>(2 * i);
        for (auto corners :
             {std::array<uint16_t, 3>{a, uint16_t(a + 2), uint16_t(a + 1)},
              std::array<uint16_t, 3>{uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3)}}) {
            MS3DModelDesc::Triangle t;
            t.vertexIndices = corners;
            t.normals = {VECTOR3D(0, 0, 1), VECTOR3D(0, 0, 1), VECTOR3D(0, 0, 1)};
            group.triangles.push_back(static_cast<uint16_t>(d.triangles.size()));
            d.triangles.push_back(t);
        }
    }
    d.groups.push_back(group);
    for (int j = 0; j < joints; ++j) {
        MS3DModelDesc::Joint joint;
        joint.name = "j" + std::to_string(j);
        joint.parentName = j ? "j" + std::to_string(j - 1) : "";
        joint.position = {j ? 1.0f / joints : 0.0f, 0, 0};
        for (int k = 0; k < 25; ++k) {
            const float time = k / 24.0f;
            joint.rotationKeys.push_back({time, {0, 0, 0.2f * std::sin(k * 0.5f)}});
            joint.translationKeys.push_back({time, {0, 0.01f * k, 0}});
        }
        d.joints.push_back(joint);
    }
    return d;
}

std::string Bytes(const MS3DModelDesc& d) {
    std::vector<unsigned char> bytes;
    EncodeMS3D(d, &bytes);
    return std::string(bytes.begin(), bytes.end());
}

void Load(MS3D* m, const std::string& bytes) {
    m->LoadFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// One frame of an animated model, in the world's order.
void BM_SkinningFrame(benchmark::State& state) {
    MS3D m;
    Load(&m, Bytes(Strip(static_cast<int>(state.range(0)))));
    m.InitialSetup();
    m.UpdatePoints();
    m.SetAnimation(2, 26, 1000, true, false);
    for (auto _ : state) {
        m.RevertPoints();
        m.Animate(1.0 / 35);
        m.UpdateSkeleton();
        m.UpdatePoints();
        benchmark::DoNotOptimize(m.vertices[0].position);
    }
    state.counters["vertices"] = m.numVertices;
}
BENCHMARK(BM_SkinningFrame)->Arg(1000)->Arg(10000)->Arg(32000);

void BM_LoadModel(benchmark::State& state) {
    const std::string bytes = Bytes(Strip(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        MS3D m;
        Load(&m, bytes);
        benchmark::DoNotOptimize(m.numTriangles);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadModel)->Arg(1000)->Arg(32000);

// The baked city and sky packages as the scene loads them: archive, model and textures built
// on llvmpipe.
void BM_LoadPackage(benchmark::State& state, const char* name) {
    static EglContext context;
    static bool ready = context.Create(64, 64);
    if (!ready) {
        state.SkipWithError("no headless OpenGL");
        return;
    }
    const std::string path = std::string(TG_BAKED_DATA_DIR) + "/" + name;
    for (auto _ : state) {
        MS3D m;
        Texture* textures = nullptr;
        int count = 0;
        if (!LoadModel(path.c_str(), &m, &textures, &count))
            state.SkipWithError("the package does not load (is the data baked?)");
        delete[] textures;
    }
}
BENCHMARK_CAPTURE(BM_LoadPackage, city, "c.qpk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadPackage, sky, "b1.qpk")->Unit(benchmark::kMillisecond);

// Drawing on llvmpipe, finished with glFinish so the rasterising is counted.
void BM_Render(benchmark::State& state) {
    static EglContext context;
    static bool ready = context.Create(256, 192);
    if (!ready) {
        state.SkipWithError("no headless OpenGL");
        return;
    }
    MS3D m;
    Load(&m, Bytes(Strip(static_cast<int>(state.range(0)))));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        m.Render();
        glFinish();
    }
}
BENCHMARK(BM_Render)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
