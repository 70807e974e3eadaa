#include "diag/Diag.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

void StderrSink(const char* text, const char* caption) {
    std::fprintf(stderr, "tinselgrove: %s: %s\n", caption ? caption : "", text ? text : "");
}

MessageSink& CurrentSink() {
    static MessageSink sink = StderrSink;
    return sink;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenForAppend(const char* name) {
    return File(std::fopen(DebugDumpPath(name).c_str(), "a"));
}

} // namespace

MessageSink SetMessageSink(MessageSink sink) {
    MessageSink old = std::move(CurrentSink());
    CurrentSink() = sink ? std::move(sink) : MessageSink(StderrSink);
    return old;
}

void MessageBox(void* /*owner*/, const char* text, const char* caption, int /*flags*/) {
    CurrentSink()(text, caption);
}

void ERRORCLOSE(const char* /*message*/) {}
void ERRORBOX(const char* /*message*/) {}

std::string DebugDumpPath(const char* fileName) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp && *tmp) ? tmp : "/tmp";
    if (dir.back() != '/')
        dir += '/';
    return dir + fileName;
}

void DEBUG(double value) {
    if (File f = OpenForAppend("debug.txt"))
        std::fprintf(f.get(), "%f\n", value);
}

void DEBUGstr(const char* text) {
    if (File f = OpenForAppend("debug.txt"))
        std::fprintf(f.get(), "%s\n", text);
}

void DEBUGp3d(VECTOR3D point) {
    if (File f = OpenForAppend("debug.txt"))
        std::fprintf(f.get(), "%f,%f,%f\n", point.x, point.y, point.z);
}

void SaveMatrix(MATRIX matrix) {
    File f = OpenForAppend("test.txt");
    if (!f)
        return;
    std::fprintf(f.get(), "\n");
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            std::fprintf(f.get(), "%4.5f ", matrix.m[i * 4 + j]);
        std::fprintf(f.get(), "\n");
    }
}
