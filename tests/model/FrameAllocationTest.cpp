// The per-frame animation and skinning step allocates nothing: every operator new in this
// program is counted.
#include "ModelFixtures.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements pair malloc with free; GCC cannot see that through the inlined operators.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations++;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace modeltest;

TEST(FrameStep, AllocatesNothing) {
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, Encode(TwoJointModel())));
    m.InitialSetup();
    m.UpdatePoints();
    m.SetAnimation(0, 1, 1000, true, true);
    const long before = allocations.load();
    for (int frame = 0; frame < 100; ++frame) {
        m.RevertPoints();
        m.Animate(1.0 / 35);
        m.UpdateSkeleton();
        m.UpdatePoints();
    }
    m.RestartAnim();
    m.SetAnimation(0, 1, 500, false, false);
    m.Animate(0.1);
    EXPECT_EQ(allocations.load(), before);
}
