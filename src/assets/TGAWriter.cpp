#include "assets/TGAWriter.h"
#include "assets/WriteBytes.h"

#include <cstring>

namespace {

// Appends one pixel as stored in the file: B, G, R(, A).
void PutPixel(std::vector<unsigned char>& out, const unsigned char* rgba, uint32_t bytesPerPixel) {
    out.push_back(rgba[2]);
    out.push_back(rgba[1]);
    out.push_back(rgba[0]);
    if (bytesPerPixel == 4)
        out.push_back(rgba[3]);
}

// Run-length coding: runs of 2 or more equal pixels become run chunks (up to 128 copies),
// everything else raw chunks of up to 128 pixels.
void EncodeRuns(std::vector<unsigned char>& out, const unsigned char* pixels, uint64_t count,
                uint32_t bpp) {
    auto same = [&](uint64_t a, uint64_t b) {
        return std::memcmp(pixels + a * bpp, pixels + b * bpp, bpp) == 0;
    };
    uint64_t i = 0;
    while (i < count) {
        uint64_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<unsigned char>(127 + run));
            PutPixel(out, pixels + i * bpp, bpp);
            i += run;
            continue;
        }
        uint64_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
            ++raw;
        out.push_back(static_cast<unsigned char>(raw - 1));
        for (uint64_t k = 0; k < raw; ++k)
            PutPixel(out, pixels + (i + k) * bpp, bpp);
        i += raw;
    }
}

} // namespace

std::vector<unsigned char> EncodeTGA(const std::vector<unsigned char>& pixels, uint32_t width,
                                     uint32_t height, uint32_t bitsPerPixel, bool runLength) {
    if (width == 0 || height == 0 || width > 65535 || height > 65535 ||
        (bitsPerPixel != 24 && bitsPerPixel != 32))
        return {};
    const uint32_t bpp = bitsPerPixel / 8;
    const uint64_t count = uint64_t(width) * height;
    if (pixels.size() < count * bpp)
        return {};

    std::vector<unsigned char> out = {
        0, 0, static_cast<unsigned char>(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.push_back(static_cast<unsigned char>(width & 0xff));
    out.push_back(static_cast<unsigned char>(width >> 8));
    out.push_back(static_cast<unsigned char>(height & 0xff));
    out.push_back(static_cast<unsigned char>(height >> 8));
    out.push_back(static_cast<unsigned char>(bitsPerPixel));
    // Descriptor: the alpha bit count only; origin bits stay clear (bottom row first).
    out.push_back(static_cast<unsigned char>(bitsPerPixel == 32 ? 8 : 0));

    if (runLength) {
        EncodeRuns(out, pixels.data(), count, bpp);
    } else {
        out.reserve(out.size() + count * bpp);
        for (uint64_t i = 0; i < count; ++i)
            PutPixel(out, pixels.data() + i * bpp, bpp);
    }
    return out;
}

bool WriteTGAFile(const std::string& path, const std::vector<unsigned char>& pixels, uint32_t width,
                  uint32_t height, uint32_t bitsPerPixel, bool runLength) {
    const std::vector<unsigned char> bytes =
        EncodeTGA(pixels, width, height, bitsPerPixel, runLength);
    if (bytes.empty())
        return false;
    return WriteBytesToFile(path, bytes);
}
