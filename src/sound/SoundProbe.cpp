/*
 * Measures the mix on request: the constructor reads the environment for a trace file and a solo
 * sound, Listener stores the pose that Bells measures against, and trace lines carry seconds since
 * construction.
 */
#include "sound/SoundProbe.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

VECTOR3D Minus(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

VECTOR3D Cross(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double Length(VECTOR3D a) {
    return std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
}

double Dot(VECTOR3D a, VECTOR3D b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

} // namespace

SoundProbe::SoundProbe() : start_(std::chrono::steady_clock::now()) {
    // An empty path or a failed open leaves trace_ null, and then nothing is written.
    if (const char* path = std::getenv("TINSELGROVE_SOUND_TRACE"); path != nullptr && *path)
        trace_.reset(std::fopen(path, "w"));
    // Any other name keeps only_ at -1: nothing muted.
    if (const char* only = std::getenv("TINSELGROVE_SOUND_ONLY"); only != nullptr) {
        const char* const names[3] = {"bells", "voice", "wind"};
        for (int i = 0; i < 3; ++i)
            if (std::strcmp(only, names[i]) == 0)
                only_ = i;
    }
}

float SoundProbe::Mute(int index) const {
    return only_ < 0 || only_ == index ? 1.0f : 0.0f;
}

double SoundProbe::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SoundProbe::Listener(VECTOR3D pos, VECTOR3D at, VECTOR3D up) {
    listener_ = pos;
    at_ = at;
    up_ = up;
}

void SoundProbe::Bells(VECTOR3D pos) {
    if (!trace_)
        return;
    const VECTOR3D to = Minus(pos, listener_);
    const VECTOR3D right = Cross(at_, up_);
    const double distance = Length(to), across = Length(right);
    // Cosine between the bells' bearing and the listener's right, at × up: bells at (10,0,0) from
    // the origin with at (0,0,-1) and up (0,1,0) give right (1,0,0) and side 1; zero lengths give
    // 0.
    const double side = distance > 0 && across > 0 ? Dot(to, right) / (distance * across) : 0.0;
    std::fprintf(trace_.get(), "%.3f bells %.3f %.1f\n", Seconds(), side, distance);
}

void SoundProbe::VoiceStarts() {
    if (trace_)
        std::fprintf(trace_.get(), "%.3f voice\n", Seconds());
}
