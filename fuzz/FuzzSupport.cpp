#include "FuzzSupport.h"

#include "diag/Diag.h"
#include "host/platform/EglContext.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tgfuzz {

MemFile::MemFile() {
    fd_ = memfd_create("tgfuzz", MFD_CLOEXEC);
    if (fd_ < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemFile::~MemFile() {
    if (fd_ >= 0)
        close(fd_);
}

void MemFile::Set(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0) {
        std::perror("ftruncate");
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) {
            std::perror("pwrite");
            std::abort();
        }
        done += static_cast<size_t>(n);
    }
}

void SilenceMessages() {
    SetMessageSink([](const char*, const char*) {});
}

void EnsureGL() {
    static EglContext* context = nullptr; // lives for the whole process on purpose
    if (context)
        return;
    context = new EglContext;
    if (!context->Create(64, 64)) {
        std::fprintf(stderr, "no headless OpenGL: %s\n", context->error().c_str());
        std::abort();
    }
}

} // namespace tgfuzz
