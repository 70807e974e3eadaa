#include "assets/TGALoader.h"

#include "diag/Diag.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

TGAHeader tgaheader;
TGA tga;
const unsigned char uTGAcompare[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char cTGAcompare[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

constexpr uint64_t kUnknownRemaining = std::numeric_limits<uint64_t>::max();

void Fail(const char* text, const char* caption = "ERROR") {
    MessageBox(nullptr, text, caption, 0);
}

// The stream family: a read fails when the stream's fail or bad state is set after it.
struct StreamSource {
    std::ifstream* stream;
    bool Read(void* buffer, size_t count) {
        stream->read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
        return !stream->fail() && !stream->bad();
    }
    // Bytes from the current position to the end, or kUnknownRemaining if it cannot be told.
    uint64_t Remaining() {
        const std::streampos here = stream->tellg();
        if (here == std::streampos(-1))
            return kUnknownRemaining;
        stream->seekg(0, std::ios::end);
        const std::streampos end = stream->tellg();
        stream->clear();
        stream->seekg(here);
        if (end == std::streampos(-1) || end < here)
            return kUnknownRemaining;
        return static_cast<uint64_t>(end - here);
    }
};

// The memory family: `size` bytes from the image's first byte, bounds-checked.
struct MemorySource {
    const unsigned char* data;
    size_t size;
    size_t used = 0;
    bool Read(void* buffer, size_t count) {
        if (size - used < count)
            return false;
        std::memcpy(buffer, data + used, count);
        used += count;
        return true;
    }
    uint64_t Remaining() { return size - used; }
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The file family: a read fails when fewer bytes arrive than were asked for.
struct FileSource {
    FILE* file;
    bool Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, file) == count; }
    uint64_t Remaining() {
        const long here = std::ftell(file);
        if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
            return kUnknownRemaining;
        const long end = std::ftell(file);
        std::fseek(file, here, SEEK_SET);
        if (end < here)
            return kUnknownRemaining;
        return static_cast<uint64_t>(end - here);
    }
};

enum class Info { Failed, Allocated, CutOff };

// Reads the 6 info bytes, fills the texture's description and allocates its pixels.
// `smallestBody` tells how many bytes the pixel data needs at least, so that an image that
// cannot be in the source is not given memory: CutOff then, with nothing shown, and the body
// decoder reports the read that fails.
template <class Source>
Info ReadInfoAndAllocate(Texture* texture, Source& source,
                         uint64_t (*smallestBody)(uint64_t pixels, uint32_t bytesPerPixel)) {
    if (!source.Read(tga.header, sizeof tga.header)) {
        Fail("Could not read info header");
        return Info::Failed;
    }
    texture->width = tga.header[0] + 256u * tga.header[1];
    texture->height = tga.header[2] + 256u * tga.header[3];
    texture->bitsPerPixel = tga.header[4];
    tga.Width = texture->width;
    tga.Height = texture->height;
    tga.Bpp = texture->bitsPerPixel;

    if (texture->width == 0 || texture->height == 0 ||
        (texture->bitsPerPixel != 24 && texture->bitsPerPixel != 32)) {
        Fail("Invalid texture information");
        return Info::Failed;
    }
    texture->format = texture->bitsPerPixel == 24 ? kTextureRGB : kTextureRGBA;
    tga.bytesPerPixel = tga.Bpp / 8;
    const uint64_t pixelCount = uint64_t(tga.Width) * tga.Height;
    const uint64_t imageSize = pixelCount * tga.bytesPerPixel;
    if (imageSize > std::numeric_limits<uint32_t>::max()) {
        Fail("Invalid texture information");
        return Info::Failed;
    }
    tga.imageSize = static_cast<uint32_t>(imageSize);
    const uint64_t remaining = source.Remaining();
    if (remaining != kUnknownRemaining && smallestBody(pixelCount, tga.bytesPerPixel) > remaining)
        return Info::CutOff;

    texture->pixels.reset(new (std::nothrow) unsigned char[tga.imageSize]);
    if (!texture->pixels) {
        Fail("Could not allocate memory for image");
        return Info::Failed;
    }
    return Info::Allocated;
}

uint64_t UncompressedBody(uint64_t pixels, uint32_t bytesPerPixel) {
    return pixels * bytesPerPixel;
}

// The shortest run-length coding: every chunk a run of 128 copies of one stored pixel.
uint64_t SmallestRunLengthBody(uint64_t pixels, uint32_t bytesPerPixel) {
    return (pixels + 127) / 128 * (1 + bytesPerPixel);
}

template <class Source> bool DecodeUncompressed(Texture* texture, Source& source) {
    const Info info = ReadInfoAndAllocate(texture, source, UncompressedBody);
    if (info == Info::CutOff)
        Fail("Could not read image data");
    if (info != Info::Allocated)
        return false;
    unsigned char* pixels = texture->pixels.get();
    if (!source.Read(pixels, tga.imageSize)) {
        Fail("Could not read image data");
        texture->pixels.reset();
        return false;
    }
    for (uint32_t i = 0; i < tga.imageSize; i += tga.bytesPerPixel) {
        const unsigned char blue = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = blue;
    }
    return true;
}

template <class Source> bool DecodeRunLength(Texture* texture, Source& source) {
    const Info info = ReadInfoAndAllocate(texture, source, SmallestRunLengthBody);
    if (info == Info::Failed)
        return false;
    const uint32_t bytesPerPixel = tga.bytesPerPixel;
    const uint32_t pixelCount = tga.Width * tga.Height;
    uint32_t written = 0;
    // A cut-off image is walked without storing anything, to report the read that fails.
    unsigned char* out = texture->pixels.get();
    unsigned char scratch[4] = {0, 0, 0, 0};

    auto fail = [texture](const char* text) {
        Fail(text);
        texture->pixels.reset();
        return false;
    };
    // Stores the scratch pixel as R, G, B(, A); false once the image is already full.
    auto put = [&]() {
        if (written == pixelCount)
            return false;
        if (out != nullptr) {
            out[0] = scratch[2];
            out[1] = scratch[1];
            out[2] = scratch[0];
            if (bytesPerPixel == 4)
                out[3] = scratch[3];
            out += bytesPerPixel;
        }
        ++written;
        return true;
    };

    do {
        unsigned char chunkHeader = 0;
        if (!source.Read(&chunkHeader, 1))
            return fail("Could not read RLE header");
        if (chunkHeader < 128) {
            for (int n = chunkHeader + 1; n > 0; --n) {
                if (!source.Read(scratch, bytesPerPixel))
                    return fail("Could not read image data");
                if (!put())
                    return fail("Too many pixels read");
            }
        } else {
            if (!source.Read(scratch, bytesPerPixel))
                return fail("Could not read from file");
            for (int n = chunkHeader - 127; n > 0; --n) {
                if (!put())
                    return fail("Too many pixels read");
            }
        }
    } while (written < pixelCount);
    // Fewer bytes than the shortest coding cannot fill the image; kept as a guard.
    if (out == nullptr)
        return fail("Could not read image data");
    return true;
}

// The 12 template bytes choose the body decoder.
template <class Source> bool Decode(Texture* texture, Source& source) {
    if (!source.Read(tgaheader.Header, sizeof tgaheader.Header)) {
        Fail("Could not read file header");
        return false;
    }
    if (std::memcmp(tgaheader.Header, uTGAcompare, sizeof uTGAcompare) == 0)
        return DecodeUncompressed(texture, source);
    if (std::memcmp(tgaheader.Header, cTGAcompare, sizeof cTGAcompare) == 0)
        return DecodeRunLength(texture, source);
    Fail("TGA file be type 2 or type 10 ", "Invalid Image");
    return false;
}

} // namespace

bool LoadTGA2(Texture* texture, std::ifstream* stream) {
    if (stream == nullptr || !stream->is_open()) {
        Fail("Could not open texture file");
        return false;
    }
    StreamSource source{stream};
    return Decode(texture, source);
}

bool LoadTGAFromMemory(Texture* texture, const unsigned char* data, size_t size) {
    MemorySource source{data, data ? size : 0};
    return Decode(texture, source);
}

bool LoadUncompressedTGA2(Texture* texture, std::ifstream* stream) {
    if (stream == nullptr || !stream->is_open()) {
        Fail("Could not open texture file");
        return false;
    }
    StreamSource source{stream};
    return DecodeUncompressed(texture, source);
}

bool LoadCompressedTGA2(Texture* texture, std::ifstream* stream) {
    if (stream == nullptr || !stream->is_open()) {
        Fail("Could not open texture file");
        return false;
    }
    StreamSource source{stream};
    return DecodeRunLength(texture, source);
}

bool LoadTGA(Texture* texture, const char* filename) {
    FilePtr file(filename ? std::fopen(filename, "rb") : nullptr);
    if (!file) {
        Fail("Could not open texture file");
        return false;
    }
    FileSource source{file.get()};
    return Decode(texture, source);
}

bool LoadUncompressedTGA(Texture* texture, const char* /*filename*/, FILE* file) {
    if (file == nullptr) {
        Fail("Could not open texture file");
        return false;
    }
    FilePtr owned(file);
    FileSource source{file};
    return DecodeUncompressed(texture, source);
}

bool LoadCompressedTGA(Texture* texture, const char* /*filename*/, FILE* file) {
    if (file == nullptr) {
        Fail("Could not open texture file");
        return false;
    }
    FilePtr owned(file);
    FileSource source{file};
    return DecodeRunLength(texture, source);
}
