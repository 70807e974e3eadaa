#include "AllocCounter.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace alloccount {
namespace {
thread_local bool counting = false;
} // namespace
size_t count = 0;

void StartCounting() {
    count = 0;
    counting = true;
}
void StopCounting() {
    counting = false;
}
} // namespace alloccount

namespace {

// The OpenGL driver (Mesa compiles shaders with LLVM on first use of a state) and the audio
// library manage their own memory; only allocations made by the program itself count.
bool InALibraryWeDoNotOwn(void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname)
        return false;
    for (const char* lib : {"_dri.so", "libLLVM", "libgallium", "libGL", "libEGL", "libopenal"})
        if (std::strstr(info.dli_fname, lib))
            return true;
    return false;
}

// True when one of the callers up the stack is such a library (it may allocate through the
// standard library's own functions).
bool ForALibraryWeDoNotOwn() {
    void* frames[32];
    const int n = backtrace(frames, 32);
    for (int i = 1; i < n; ++i)
        if (InALibraryWeDoNotOwn(frames[i]))
            return true;
    return false;
}

__attribute__((noinline)) void* Allocate(std::size_t size) {
    if (alloccount::counting) {
        alloccount::counting = false; // the stack walk must not count itself
        if (!ForALibraryWeDoNotOwn())
            ++alloccount::count;
        alloccount::counting = true;
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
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
