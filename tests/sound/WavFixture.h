// Small sound files written with libsndfile for the sound tests.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace tgtest {

// Writes frames of a file in the given libsndfile major|subtype format; channel c of frame i
// holds sample(i, c) in [-1, 1]. Returns false when libsndfile refuses.
template <typename Sample>
bool WriteSoundFile(const std::string& path, int format, int channels, int rate, int frames,
                    Sample sample) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr)
        return false;
    std::vector<float> data(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(i) * channels + c] = sample(i, c);
    const bool ok = sf_writef_float(f, data.data(), frames) == frames;
    return sf_close(f) == 0 && ok;
}

// A plain 16-bit mono WAV of a quiet 440 Hz tone.
inline bool WriteToneWav(const std::string& path, int rate, int frames) {
    return WriteSoundFile(
        path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, frames, [rate](int i, int) {
            return 0.25f * static_cast<float>(std::sin(6.2831853 * 440.0 * i / rate));
        });
}

} // namespace tgtest
