// A full set-up, a few seconds of frames and the clean-up of the scene over the baked data, with
// sound on OpenAL Soft's null backend: nothing the program allocates with new, no texture, no
// display list and no audio context outlives Cleanup.  A first cycle warms the driver's caches
// and the program's own one-time statics; the second is measured.
#include "HeadlessGL.h"
#include "scene/SSMain.h"
#include "world/MainClass.h"

#include <AL/alc.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Live blocks handed out by operator new to the program's own code on the tracking thread.
// A fixed open-addressing table: the tracker itself must not allocate.
constexpr size_t kSlots = size_t{1} << 20;
constexpr int kCallers = 6;
struct Slot {
    void* block;
    void* callers[kCallers];
};
Slot* table = nullptr; // kSlots entries from calloc, made once
size_t live = 0;
size_t made = 0; // blocks tracked since StartTracking: shows the tracker sees the program
std::mutex tableLock;
thread_local bool tracking = false;
void* const kTombstone = reinterpret_cast<void*>(1);

size_t Hash(void* p) {
    return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 44;
}

bool InALibraryWeDoNotOwn(void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname)
        return false;
    for (const char* lib :
         {"_dri.so", "libLLVM", "libgallium", "libGL", "libEGL", "libopenal", "libglapi"})
        if (std::strstr(info.dli_fname, lib))
            return true;
    return false;
}

void Remember(void* p) {
    tracking = false; // the stack walk must not track itself
    void* frames[kCallers + 8];
    const int n = backtrace(frames, kCallers + 8);
    bool foreign = false;
    for (int i = 2; i < n && !foreign; ++i)
        foreign = InALibraryWeDoNotOwn(frames[i]);
    if (!foreign) {
        std::lock_guard<std::mutex> hold(tableLock);
        for (size_t i = Hash(p);; i = (i + 1) & (kSlots - 1))
            if (!table[i].block || table[i].block == kTombstone) {
                table[i].block = p;
                for (int k = 0; k < kCallers; ++k)
                    table[i].callers[k] = k + 2 < n ? frames[k + 2] : nullptr;
                ++live;
                ++made;
                break;
            }
    }
    tracking = true;
}

void Forget(void* p) {
    if (!p || !table)
        return;
    std::lock_guard<std::mutex> hold(tableLock);
    if (!live)
        return;
    for (size_t i = Hash(p); table[i].block; i = (i + 1) & (kSlots - 1))
        if (table[i].block == p) {
            table[i].block = kTombstone;
            --live;
            return;
        }
}

void* Allocate(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (tracking)
        Remember(p);
    return p;
}

void StartTracking() {
    if (!table)
        table = static_cast<Slot*>(std::calloc(kSlots, sizeof(Slot)));
    live = made = 0;
    std::memset(table, 0, kSlots * sizeof(Slot));
    tracking = true;
}

// Stops tracking; prints where each block still alive was made; returns their number.
size_t StopTracking() {
    tracking = false;
    std::lock_guard<std::mutex> hold(tableLock);
    size_t shown = 0;
    for (size_t i = 0; i < kSlots && shown < 10; ++i)
        if (table[i].block && table[i].block != kTombstone) {
            std::fprintf(stderr, "block %p still alive, made by:\n", table[i].block);
            int n = 0;
            while (n < kCallers && table[i].callers[n])
                ++n;
            backtrace_symbols_fd(table[i].callers, n, 2);
            ++shown;
        }
    return live;
}

bool BakedDataPresent() {
    struct stat st {};
    for (const char* name : {"c.qpk", "b1.qpk", "s.qpk", "quillon.trinketry", "bells.wav"})
        if (stat((std::string(TG_BAKED_DATA_DIR) + "/" + name).c_str(), &st) != 0)
            return false;
    return true;
}

class CleanupLeak : public tgtest::GLTest {
  protected:
    // Set-up, 5 s of frames, clean-up; false when the set-up failed.
    bool Cycle(int background) {
        SETTINGS settings; // the defaults: snow, trail, sound
        settings.BGTYPE = background;
        srand(99);
        SSMAIN scene;
        if (!scene.Setup(false, 64, 48, &settings, TG_BAKED_DATA_DIR))
            return false;
        sound = scene.world && scene.world->sound;
        for (int f = 0; f < 175; ++f) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            scene.Update(1.0 / 35.0);
            scene.Draw();
        }
        glFinish();
        textureProbe = 0;
        glGenTextures(1, &textureProbe);
        glDeleteTextures(1, &textureProbe);
        listProbe = glGenLists(1);
        glDeleteLists(listProbe, 1);
        scene.Cleanup();
        return true;
    }
    bool sound = false;
    GLuint textureProbe = 0, listProbe = 0;
};

TEST_F(CleanupLeak, NothingOutlivesCleanup) {
    if (!BakedDataPresent())
        GTEST_SKIP() << "no baked data in " << TG_BAKED_DATA_DIR << " (build tinselgrove-data)";
    setenv("ALSOFT_DRIVERS", "null", 0);
    for (int background : {1, 0}) {
        SCOPED_TRACE(background ? "night sky" : "fog");
        ASSERT_TRUE(Cycle(background)); // warm-up
        GLuint firstTexture = 0;
        glGenTextures(1, &firstTexture);
        glDeleteTextures(1, &firstTexture);
        const GLuint firstList = glGenLists(1);
        glDeleteLists(firstList, 1);

        StartTracking();
        const bool ok = Cycle(background);
        const size_t alive = StopTracking();
        ASSERT_TRUE(ok);
        EXPECT_TRUE(sound) << "sound did not start on the null backend";
        EXPECT_GT(made, 100u) << "the tracker saw too few of the program's allocations";
        EXPECT_EQ(alive, 0u) << "blocks made during the cycle are alive after Cleanup";
        std::printf("[ cleanup ] %s: %zu blocks made by the program, %zu alive after Cleanup\n",
                    background ? "night sky" : "fog", made, alive);
        EXPECT_GT(textureProbe, firstTexture) << "the cycle made no textures";
        for (GLuint t = firstTexture; t < textureProbe; ++t)
            EXPECT_FALSE(glIsTexture(t)) << "texture " << t << " outlives Cleanup";
        for (GLuint l = firstList; l < listProbe; ++l)
            EXPECT_FALSE(glIsList(l)) << "display list " << l << " outlives Cleanup";
        EXPECT_EQ(alcGetCurrentContext(), nullptr) << "an audio context outlives Cleanup";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

} // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Forget(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    Forget(p);
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    Forget(p);
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    Forget(p);
    std::free(p);
}
