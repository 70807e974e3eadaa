// Small helpers shared by the TGA tests: pixel patterns and loading through any family.
#pragma once

#include "assets/TGALoader.h"

#include "CaptureMessages.h"
#include "TempDir.h"

#include <fstream>
#include <string>
#include <vector>

namespace tgatest {

using Bytes = std::vector<unsigned char>;

// A width x height image of distinct, deterministic pixels (R, G, B(, A)).
inline Bytes Pattern(uint32_t width, uint32_t height, uint32_t bytesPerPixel) {
    Bytes pixels(size_t(width) * height * bytesPerPixel);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>((i * 37 + i / 7) & 0xff);
    return pixels;
}

// The 18 leading bytes (template and info) of a type 2 or type 10 image.
inline Bytes Header(uint32_t width, uint32_t height, uint32_t bits, bool runLength) {
    return {0,
            0,
            static_cast<unsigned char>(runLength ? 10 : 2),
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            static_cast<unsigned char>(width & 0xff),
            static_cast<unsigned char>(width >> 8),
            static_cast<unsigned char>(height & 0xff),
            static_cast<unsigned char>(height >> 8),
            static_cast<unsigned char>(bits),
            0};
}

inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

enum class Family { Stream, File, Memory };

inline const char* Name(Family family) {
    return family == Family::Stream ? "stream" : family == Family::File ? "file" : "memory";
}

// Loads `bytes` as a free-standing file through the chosen decoder family.
inline bool Load(Family family, const tgtest::TempDir& dir, const Bytes& bytes, Texture* texture) {
    if (family == Family::Memory)
        return LoadTGAFromMemory(texture, bytes.data(), bytes.size());
    dir.Write("t.tga", bytes);
    if (family == Family::File)
        return LoadTGA(texture, dir.File("t.tga").c_str());
    std::ifstream stream(dir.File("t.tga"), std::ios::binary);
    return LoadTGA2(texture, &stream);
}

} // namespace tgatest
