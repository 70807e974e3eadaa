// The module's own sound file loader: whatever libsndfile can read becomes one OpenAL buffer of
// unsigned 8-bit mono samples at the file's own rate.
#include "sound/Sound.h"

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

// Frames are read a slice at a time so a long stereo file never needs a float copy of itself.
constexpr sf_count_t kSliceFrames = 4096;

// Averages the channels of one frame and maps [-1, 1] onto 0..255 with silence at 128.
unsigned char ToUnsigned8(const float* frame, int channels) {
    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
        sum += frame[c];
    const double v = std::lround(sum / channels * 127.5 + 128.0);
    return static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
}

// Reads every frame into block (one byte per frame). False on a read error.
bool ReadMono8(SNDFILE* file, int channels, std::vector<unsigned char>& block) {
    std::vector<float> slice(static_cast<size_t>(kSliceFrames) * channels);
    size_t done = 0;
    while (done < block.size()) {
        const sf_count_t want =
            std::min<sf_count_t>(kSliceFrames, static_cast<sf_count_t>(block.size() - done));
        const sf_count_t got = sf_readf_float(file, slice.data(), want);
        if (got <= 0)
            break; // a file shorter than its header says keeps its silent (128) tail
        for (sf_count_t i = 0; i < got; ++i)
            block[done + i] = ToUnsigned8(&slice[i * channels], channels);
        done += static_cast<size_t>(got);
    }
    return sf_error(file) == SF_ERR_NO_ERROR;
}

} // namespace

unsigned int alutCreateBufferFromFile(const char* path) {
    if (path == nullptr)
        return 0;
    SF_INFO info{};
    SndFilePtr file(sf_open(path, SFM_READ, &info));
    if (!file)
        return 0;
    // alBufferData takes an int length; an empty or absurd file is no sound.
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0 || info.frames > INT_MAX)
        return 0;
    // Clip rather than wrap samples of float files that exceed full scale.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    std::vector<unsigned char> block;
    try {
        block.assign(static_cast<size_t>(info.frames), 128);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!ReadMono8(file.get(), info.channels, block))
        return 0;

    alGetError(); // only errors raised by the calls below count
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    alBufferData(buffer, AL_FORMAT_MONO8, block.data(), static_cast<ALsizei>(block.size()),
                 info.samplerate);
    alGetError(); // a refused fill leaves an empty buffer, which plays as silence
    return buffer;
}
