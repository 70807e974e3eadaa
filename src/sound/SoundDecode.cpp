// The module's own sound file loader: whatever libsndfile can read becomes unsigned 8-bit mono
// samples at the file's own rate, and from them one OpenAL buffer.
#include "sound/SoundDecode.h"

#include "sound/Sound.h"

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

namespace {

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

// Frames are read a slice at a time so a long stereo file never needs a float copy of itself.
constexpr sf_count_t kSliceFrames = 4096;

// Triangular dither of plus or minus one 8-bit step, from a fixed seed so that a file always
// decodes to the same bytes.
class Dither {
  public:
    double Next() { return Uniform() + Uniform() - 1.0; }

  private:
    double Uniform() {
        // xorshift32: plenty for noise that only has to be white and unrelated to the sound.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ / 4294967296.0;
    }
    uint32_t state_ = 0x9e3779b9u;
};

// Averages the channels of one frame and rounds it to the nearest of 256 steps, offset so that
// silence is 128. Dither before rounding turns the error into a faint steady hiss, unrelated to
// the sound, instead of distortion that follows it: quiet tails fade into the hiss rather than
// break into grain or stop dead. A value already on a step (an 8-bit file, digital silence) is
// kept exactly.
unsigned char ToUnsigned8(const float* frame, int channels, Dither& dither) {
    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
        sum += frame[c];
    double v = sum / channels * 128.0 + 128.0;
    if (!(v == v))
        return 128; // a NaN sample in a float file is silence, not undefined behaviour
    if (v != std::floor(v))
        v = std::floor(v + dither.Next() + 0.5);
    return static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
}

// Reads every frame into block (one byte per frame). False on a read error.
bool ReadMono8(SNDFILE* file, int channels, std::vector<unsigned char>& block) {
    std::vector<float> slice(static_cast<size_t>(kSliceFrames) * channels);
    Dither dither;
    size_t done = 0;
    while (done < block.size()) {
        const sf_count_t want =
            std::min<sf_count_t>(kSliceFrames, static_cast<sf_count_t>(block.size() - done));
        const sf_count_t got = sf_readf_float(file, slice.data(), want);
        if (got <= 0)
            break; // a file shorter than its header says keeps a silent tail
        for (sf_count_t i = 0; i < got; ++i)
            block[done + i] = ToUnsigned8(&slice[i * channels], channels, dither);
        done += static_cast<size_t>(got);
    }
    return sf_error(file) == SF_ERR_NO_ERROR;
}

} // namespace

bool DecodeMono8(const char* path, Mono8Sound& out) {
    if (path == nullptr)
        return false;
    SF_INFO info{};
    SndFilePtr file(sf_open(path, SFM_READ, &info));
    if (!file)
        return false;
    // alBufferData takes an int length; an empty file is no sound.
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0 || info.frames > INT_MAX)
        return false;
    // Float files may exceed full scale: clip rather than wrap.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    std::vector<unsigned char> block;
    try {
        block.assign(static_cast<size_t>(info.frames), 128);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!ReadMono8(file.get(), info.channels, block))
        return false;
    out.samples = std::move(block);
    out.rate = info.samplerate;
    return true;
}

unsigned int alutCreateBufferFromFile(const char* path) {
    Mono8Sound sound;
    if (!DecodeMono8(path, sound))
        return 0;
    alGetError(); // only errors raised by the calls below count
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    alBufferData(buffer, AL_FORMAT_MONO8, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size()), sound.rate);
    alGetError(); // a refused fill leaves an empty buffer, which plays as silence
    return buffer;
}
