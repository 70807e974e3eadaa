// Encodes true-colour TGA images (type 2 uncompressed, type 10 run-length) that the decoder
// reads: empty identification field, no colour map, origin fields zero, bottom row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `pixels` holds width x height pixels, bottom row first, R,G,B (24 bits) or R,G,B,A (32 bits).
// Returns the file's bytes; empty when a size is 0 or above 65535, the depth is not 24 or 32,
// or `pixels` is too short.
std::vector<unsigned char> EncodeTGA(const std::vector<unsigned char>& pixels, uint32_t width,
                                     uint32_t height, uint32_t bitsPerPixel, bool runLength);

// As EncodeTGA, written to `path`; false when encoding or writing fails.
bool WriteTGAFile(const std::string& path, const std::vector<unsigned char>& pixels, uint32_t width,
                  uint32_t height, uint32_t bitsPerPixel, bool runLength);
