// The module's loader: every readable file becomes 8-bit mono at its own rate.
#include "sound/SoundDecode.h"
#include "sound/Sound.h"

#include "TempDir.h"
#include "WavFixture.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

struct FormatCase {
    const char* name;
    int format;
    int channels;
    int rate;
    int frames;
};

const FormatCase kFormats[] = {
    {"s16_stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 1000},
    {"u8_mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 777},
    {"s24_6ch.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6, 48000, 4500},
    {"float_mono.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 9000},
    {"s16_stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 11025, 5000},
    {"s16_mono.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 16000, 3},
};

float Saw(int i, int c) {
    return ((i * 7 + c * 13) % 200) / 100.0f - 1.0f;
}

TEST(SoundDecode, EveryFormatBecomesOneByteAFrameAtItsOwnRate) {
    tgtest::TempDir dir;
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(
            tgtest::WriteSoundFile(dir.File(f.name), f.format, f.channels, f.rate, f.frames, Saw));
        Mono8Sound s;
        ASSERT_TRUE(DecodeMono8(dir.File(f.name).c_str(), s));
        EXPECT_EQ(s.rate, f.rate);
        EXPECT_EQ(s.samples.size(), static_cast<size_t>(f.frames));
    }
}

TEST(SoundDecode, SamplesAreUnsignedWithChannelsAveraged) {
    tgtest::TempDir dir;
    // Frame 0 silence, 1 full scale low, 2 left half up and right silent, 3 both half up.
    const float left[] = {0.0f, -1.0f, 0.5f, 0.5f};
    const float right[] = {0.0f, -1.0f, 0.0f, 0.5f};
    ASSERT_TRUE(tgtest::WriteSoundFile(dir.File("s.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000,
                                       4,
                                       [&](int i, int c) { return c == 0 ? left[i] : right[i]; }));
    Mono8Sound s;
    ASSERT_TRUE(DecodeMono8(dir.File("s.wav").c_str(), s));
    EXPECT_EQ(s.samples, (std::vector<unsigned char>{128, 0, 160, 192}));
}

TEST(SoundDecode, EightBitFileComesBackUnchanged) {
    tgtest::TempDir dir;
    // Written as whole 16-bit steps so every 8-bit code appears once, exactly.
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* f = sf_open(dir.File("u8.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    short codes[256];
    for (int i = 0; i < 256; ++i)
        codes[i] = static_cast<short>((i - 128) * 256);
    ASSERT_EQ(sf_writef_short(f, codes, 256), 256);
    sf_close(f);
    Mono8Sound s;
    ASSERT_TRUE(DecodeMono8(dir.File("u8.wav").c_str(), s));
    ASSERT_EQ(s.samples.size(), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(s.samples[i], i) << "sample " << i;
}

TEST(SoundDecode, FloatBeyondFullScaleClipsAndNaNIsSilence) {
    tgtest::TempDir dir;
    ASSERT_TRUE(tgtest::WriteSoundFile(dir.File("f.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000,
                                       3, [](int i, int) {
                                           return i == 0 ? 3.0f : i == 1 ? -3.0f : std::nanf("");
                                       }));
    Mono8Sound s;
    ASSERT_TRUE(DecodeMono8(dir.File("f.wav").c_str(), s));
    EXPECT_EQ(s.samples, (std::vector<unsigned char>{255, 0, 128}));
}

TEST(SoundDecode, UnusableFilesGiveNothing) {
    tgtest::TempDir dir;
    dir.Write("text.wav", std::string("RIFF but not really a sound file at all"));
    dir.Write("empty.wav", std::string());
    std::vector<unsigned char> truncated = {'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0x7f,
                                            'W', 'A', 'V', 'E', 'f',  'm',  't',  ' '};
    dir.Write("header_only.wav", truncated);
    ASSERT_TRUE(tgtest::WriteSoundFile(dir.File("no_frames.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                       1, 8000, 0, Saw));
    const std::string cases[] = {dir.File("missing.wav"),   dir.File("text.wav"),
                                 dir.File("empty.wav"),     dir.File("header_only.wav"),
                                 dir.File("no_frames.wav"), dir.path()};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        Mono8Sound s;
        s.rate = 99;
        EXPECT_FALSE(DecodeMono8(path.c_str(), s));
        EXPECT_EQ(s.rate, 99);
    }
    Mono8Sound s;
    EXPECT_FALSE(DecodeMono8(nullptr, s));
}

// Rounding against the exact float signal: dithered rounding leaves an error of zero mean, half
// a step rms (triangular dither of one step plus rounding: 1/6 + 1/12 step squared), unrelated
// to the signal. Truncation, by contrast, is half a step low on average and silences anything
// under one step.
struct DitherCase {
    const char* name;
    int rate;
    int frames;
    double (*signal)(int i); // in -1..1
};

constexpr double kStep = 1.0 / 128.0;
constexpr double kPi = 3.14159265358979;

const DitherCase kDitherCases[] = {
    {"ramp over the whole range", 8000, 60000, [](int i) { return -1.0 + 2.0 * i / 60000.0; }},
    {"loud sine", 44100, 60000, [](int i) { return 0.5 * std::sin(2 * kPi * 1000.0 * i / 44100); }},
    {"tail of 3 steps", 22050, 60000,
     [](int i) { return 3.0 * kStep * std::sin(2 * kPi * 440.0 * i / 22050); }},
    {"whisper under one step", 8000, 80000,
     [](int i) { return 0.4 * kStep * std::sin(2 * kPi * 100.0 * i / 8000); }},
};

TEST(SoundDecode, DitheredRoundingIsUnbiasedAndUnrelatedToTheSignal) {
    tgtest::TempDir dir;
    for (const DitherCase& c : kDitherCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tgtest::WriteSoundFile(
            dir.File("d.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, c.rate, c.frames,
            [&](int i, int) { return static_cast<float>(c.signal(i)); }));
        Mono8Sound s;
        ASSERT_TRUE(DecodeMono8(dir.File("d.wav").c_str(), s));
        ASSERT_EQ(s.samples.size(), static_cast<size_t>(c.frames));
        double sum = 0, squares = 0, withSignal = 0, signalSquares = 0;
        for (int i = 0; i < c.frames; ++i) {
            const double x = static_cast<float>(c.signal(i)) / kStep; // in steps
            const double e = (s.samples[i] - 128.0) - x;
            sum += e;
            squares += e * e;
            withSignal += e * x;
            signalSquares += x * x;
        }
        const double mean = sum / c.frames;
        const double rms = std::sqrt(squares / c.frames - mean * mean);
        EXPECT_NEAR(mean, 0.0, 0.02);
        EXPECT_NEAR(rms, 0.5, 0.03);
        EXPECT_LT(std::abs(withSignal) / std::sqrt(squares * signalSquares), 0.03);
    }
}

TEST(SoundDecode, SoundUnderOneStepSurvivesAndDecodingRepeats) {
    tgtest::TempDir dir;
    const DitherCase& whisper = kDitherCases[3];
    ASSERT_TRUE(tgtest::WriteSoundFile(
        dir.File("w.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, whisper.rate, whisper.frames,
        [&](int i, int) { return static_cast<float>(whisper.signal(i)); }));
    Mono8Sound a, b;
    ASSERT_TRUE(DecodeMono8(dir.File("w.wav").c_str(), a));
    ASSERT_TRUE(DecodeMono8(dir.File("w.wav").c_str(), b));
    EXPECT_EQ(a.samples, b.samples);
    // The tone's amplitude, found by projecting onto it: 0.4 step, where rounding alone would
    // give a flat 128.
    double projection = 0;
    for (int i = 0; i < whisper.frames; ++i)
        projection += (a.samples[i] - 128.0) * std::sin(2 * kPi * 100.0 * i / whisper.rate);
    EXPECT_NEAR(2.0 * projection / whisper.frames, 0.4, 0.03);
}

// The OpenAL side: the buffer holds the decoded form and nothing else.
class BufferFromFile : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        device_ = alcOpenDevice(nullptr);
        ASSERT_NE(device_, nullptr);
        context_ = alcCreateContext(device_, nullptr);
        ASSERT_NE(context_, nullptr);
        alcMakeContextCurrent(context_);
    }
    void TearDown() override {
        alcMakeContextCurrent(nullptr);
        if (context_ != nullptr)
            alcDestroyContext(context_);
        if (device_ != nullptr)
            alcCloseDevice(device_);
    }
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
};

TEST_F(BufferFromFile, StereoSixteenBitBecomesMonoEightBitAtFileRate) {
    tgtest::TempDir dir;
    ASSERT_TRUE(tgtest::WriteSoundFile(dir.File("st.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2,
                                       22050, 1234, Saw));
    const ALuint b = alutCreateBufferFromFile(dir.File("st.wav").c_str());
    ASSERT_NE(b, 0u);
    EXPECT_TRUE(alIsBuffer(b));
    ALint freq = 0, bits = 0, channels = 0, size = 0;
    alGetBufferi(b, AL_FREQUENCY, &freq);
    alGetBufferi(b, AL_BITS, &bits);
    alGetBufferi(b, AL_CHANNELS, &channels);
    alGetBufferi(b, AL_SIZE, &size);
    EXPECT_EQ(freq, 22050);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(size, 1234);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alDeleteBuffers(1, &b);
}

TEST_F(BufferFromFile, MissingFileMakesNoBuffer) {
    tgtest::TempDir dir;
    EXPECT_EQ(alutCreateBufferFromFile(dir.File("hohoho.wav").c_str()), 0u);
    EXPECT_EQ(alutCreateBufferFromFile(nullptr), 0u);
}

} // namespace
