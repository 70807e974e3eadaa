// The baked sounds decode with libsndfile in a format the sound effects take, and the
// looping ones join without a click: the step from the last sample to the first is no larger
// than a typical step inside the file. The voice is dark, with no hiss over its vowels, and
// the wind is a long, even bed.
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

// A two-pole section of the RBJ cookbook, high- or low-pass.
struct Section {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    Section(bool highPass, double freq, double rate) {
        const double w = 2 * M_PI * freq / rate, alpha = std::sin(w) / (2 * M_SQRT1_2);
        const double a0 = 1 + alpha, c = std::cos(w), g = highPass ? (1 + c) / 2 : (1 - c) / 2;
        b0 = g / a0;
        b1 = (highPass ? -2 : 2) * g / a0;
        b2 = g / a0;
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// Energy in dB of the signal through the cascade of sections.
double BandEnergy(const std::vector<float>& s, std::vector<Section> chain) {
    double e = 0;
    for (float v : s) {
        double y = v;
        for (Section& f : chain)
            y = f(y);
        e += y * y;
    }
    return 10 * std::log10(e + 1e-20);
}

TEST(BakedVoice, HasNoHissAboveItsFormants) {
    Decoded d;
    ASSERT_TRUE(Decode(std::string(TG_BAKED_DATA_DIR) + "/hohoho.wav", &d));
    const double rate = d.info.samplerate;
    const double presence =
        BandEnergy(d.mono, {Section(true, 1000, rate), Section(true, 1000, rate),
                            Section(false, 3000, rate), Section(false, 3000, rate)});
    const double air = BandEnergy(
        d.mono, {Section(true, 8000, rate), Section(true, 8000, rate), Section(true, 8000, rate)});
    const double body =
        BandEnergy(d.mono, {Section(false, 1000, rate), Section(false, 1000, rate)});
    // A breathy synthetic voice had more energy above 8 kHz than between 1 and 3 kHz.
    EXPECT_LT(air, presence - 25) << "above 8 kHz " << air << " dB, 1-3 kHz " << presence << " dB";
    EXPECT_GT(body, presence + 10) << "the body of the voice lies below 1 kHz";
}

// Level of each second (RMS, dB), half a second apart.
std::vector<double> SecondLevels(const Decoded& d) {
    std::vector<double> out;
    const size_t n = d.mono.size(), second = size_t(d.info.samplerate);
    for (size_t i = 0; i + second <= n; i += second / 2) {
        double e = 0;
        for (size_t j = i; j < i + second; ++j)
            e += double(d.mono[j]) * d.mono[j];
        out.push_back(10 * std::log10(e / second + 1e-20));
    }
    return out;
}

TEST(BakedWind, IsALongEvenBed) {
    Decoded d;
    ASSERT_TRUE(Decode(std::string(TG_BAKED_DATA_DIR) + "/wind.wav", &d));
    // A loop of a few seconds is heard repeating; over a minute, gusts hide the seam.
    EXPECT_GE(double(d.info.frames) / d.info.samplerate, 60.0);
    double e = 0;
    for (float v : d.mono)
        e += double(v) * v;
    const double mean = 10 * std::log10(e / d.mono.size());
    const std::vector<double> levels = SecondLevels(d);
    ASSERT_FALSE(levels.empty());
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    // Gusts swell, but no second of it stands far above the bed the mixer sets its gain for.
    EXPECT_LT(*high - mean, 4.0);
    EXPECT_LT(*high - *low, 10.0);
    EXPECT_GT(*high - *low, 3.0) << "the wind should still breathe";
}

std::string Name(const ::testing::TestParamInfo<SoundCase>& i) {
    std::string n = i.param.file;
    return n.substr(0, n.find('.'));
}

const SoundCase kBells{"bells.wav", 1.0, 20.0}, kVoice{"hohoho.wav", 1.5, 3.0},
    kWind{"wind.wav", 60.0, 120.0};

INSTANTIATE_TEST_SUITE_P(Files, BakedSound, ::testing::Values(kBells, kVoice, kWind), Name);
INSTANTIATE_TEST_SUITE_P(Files, LoopingSound, ::testing::Values(kBells, kWind), Name);

} // namespace
