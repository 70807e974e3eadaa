// Decoder of true-colour TGA images: uncompressed (type 2) and run-length (type 10), 24 or 32
// bits.  Every failure shows one MessageBox (caption "ERROR", or "Invalid Image" for an
// unsupported type), leaves the texture without pixels and returns false.
// Not re-entrant: the decoders share the scratch records below; call on the main thread.
#pragma once

#include "assets/Texture.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

// The 12 header bytes as read.
struct TGAHeader {
    unsigned char Header[12];
};

// The 6 info bytes as read and what was derived from them.
struct TGA {
    unsigned char header[6];
    uint32_t bytesPerPixel;
    uint32_t imageSize;
    uint32_t Height;
    uint32_t Width;
    uint32_t Bpp;
};

extern TGAHeader tgaheader;
extern TGA tga;
extern const unsigned char uTGAcompare[12];
extern const unsigned char cTGAcompare[12];

// Stream family: `stream` is an open binary stream at the image's first byte (an archive's
// stream after SeekLump); it is neither closed nor rewound.
bool LoadTGA2(Texture* texture, std::ifstream* stream);
// Body decoders chosen by LoadTGA2; they start at offset 12 of the image.
bool LoadUncompressedTGA2(Texture* texture, std::ifstream* stream);
bool LoadCompressedTGA2(Texture* texture, std::ifstream* stream);

// Memory family: `size` bytes from the image's first byte (an archive lump read whole; data
// after the image is ignored).  The same checks and alerts as the other families.
bool LoadTGAFromMemory(Texture* texture, const unsigned char* data, size_t size);

// File family: opens `filename` itself and closes it on every exit.
bool LoadTGA(Texture* texture, const char* filename);
// Body decoders chosen by LoadTGA; they close `file` before returning.
bool LoadUncompressedTGA(Texture* texture, const char* filename, FILE* file);
bool LoadCompressedTGA(Texture* texture, const char* filename, FILE* file);
