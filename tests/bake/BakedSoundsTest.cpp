// The baked sounds decode with libsndfile in a format the sound effects take, and the
// looping ones join without a click: the step from the last sample to the first is no larger
// than a typical step inside the file.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Decoded {
    SF_INFO info{};
    std::vector<float> mono; // channels averaged
};

bool Decode(const std::string& path, Decoded* out) {
    auto closer = [](SNDFILE* f) { sf_close(f); };
    std::unique_ptr<SNDFILE, decltype(closer)> file(sf_open(path.c_str(), SFM_READ, &out->info),
                                                    closer);
    if (!file)
        return false;
    std::vector<float> frames(size_t(out->info.frames) * out->info.channels);
    if (sf_readf_float(file.get(), frames.data(), out->info.frames) != out->info.frames)
        return false;
    for (sf_count_t i = 0; i < out->info.frames; ++i) {
        float s = 0;
        for (int c = 0; c < out->info.channels; ++c)
            s += frames[size_t(i) * out->info.channels + c];
        out->mono.push_back(s / out->info.channels);
    }
    return true;
}

struct SoundCase {
    const char* file;
    double minSeconds, maxSeconds;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.file;
}

class BakedSound : public ::testing::TestWithParam<SoundCase> {};
class LoopingSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(BakedSound, DecodesAsSixteenBitPcmAndSoundsSomething) {
    const SoundCase& c = GetParam();
    Decoded d;
    ASSERT_TRUE(Decode(std::string(TG_BAKED_DATA_DIR) + "/" + c.file, &d)) << c.file;
    EXPECT_TRUE(d.info.channels == 1 || d.info.channels == 2);
    EXPECT_GE(d.info.samplerate, 22050);
    EXPECT_EQ(d.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_EQ(d.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    double seconds = double(d.info.frames) / d.info.samplerate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    double energy = 0;
    for (float s : d.mono)
        energy += double(s) * s;
    EXPECT_GT(std::sqrt(energy / d.mono.size()), 0.02) << "not silent";
}

TEST_P(LoopingSound, JoinsWithoutAClick) {
    const SoundCase& c = GetParam();
    Decoded d;
    ASSERT_TRUE(Decode(std::string(TG_BAKED_DATA_DIR) + "/" + c.file, &d));
    ASSERT_GT(d.mono.size(), 2u);
    double sum = 0;
    for (size_t i = 1; i < d.mono.size(); ++i)
        sum += std::fabs(d.mono[i] - d.mono[i - 1]);
    double typical = sum / (d.mono.size() - 1);
    double join = std::fabs(d.mono.front() - d.mono.back());
    EXPECT_LE(join, typical) << c.file;
}

std::string Name(const ::testing::TestParamInfo<SoundCase>& i) {
    std::string n = i.param.file;
    return n.substr(0, n.find('.'));
}

const SoundCase kBells{"bells.wav", 1.0, 20.0}, kVoice{"hohoho.wav", 1.5, 3.0},
    kWind{"wind.wav", 4.0, 30.0};

INSTANTIATE_TEST_SUITE_P(Files, BakedSound, ::testing::Values(kBells, kVoice, kWind), Name);
INSTANTIATE_TEST_SUITE_P(Files, LoopingSound, ::testing::Values(kBells, kWind), Name);

} // namespace
