// Decoding of sound files into the one sample form the scene's sounds use.
#pragma once

#include <vector>

struct Mono8Sound {
    std::vector<unsigned char> samples; // unsigned 8-bit, silence at 128, one byte per frame
    int rate = 0;                       // frames per second, the file's own
};

// Any time. Reads the whole file with libsndfile, mixing the channels down to one, rounding to
// the nearest step with triangular dither (the same bytes on every call). False (out
// untouched) when the file is missing, unreadable, empty, longer than an OpenAL buffer can hold,
// or out of memory.
bool DecodeMono8(const char* path, Mono8Sound& out);
