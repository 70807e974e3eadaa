// ALSOUND on OpenAL Soft's null backend: what the world sees through OpenAL's own queries.
#include "sound/Sound.h"

#include "TempDir.h"
#include "WavFixture.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

// Writes the three scene sounds under dir; the voice is long enough to still play when restarted.
void WriteSceneSounds(const tgtest::TempDir& dir, bool withVoice = true) {
    ASSERT_TRUE(tgtest::WriteToneWav(dir.File("bells.wav"), 22050, 22050));
    if (withVoice) {
        ASSERT_TRUE(tgtest::WriteToneWav(dir.File("hohoho.wav"), 8000, 8000 * 20));
    }
    ASSERT_TRUE(tgtest::WriteToneWav(dir.File("wind.wav"), 11025, 11025));
}

ALint SourceInt(ALuint s, ALenum what) {
    ALint v = -1;
    alGetSourcei(s, what, &v);
    return v;
}

float SourceFloat(ALuint s, ALenum what) {
    ALfloat v = -1.0f;
    alGetSourcef(s, what, &v);
    return v;
}

// Waits (bounded) for the mixer to move a playing source past its first samples.
ALint OffsetOnceMoving(ALuint s) {
    ALint offset = 0;
    for (int i = 0; i < 300 && offset < 800; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        offset = SourceInt(s, AL_SAMPLE_OFFSET);
    }
    return offset;
}

class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv("ALSOFT_DRIVERS", "null", 1); }
    void TearDown() override { sound_.KillAL(); }

    void Start(bool withVoice = true) {
        WriteSceneSounds(dir_, withVoice);
        ASSERT_TRUE(sound_.InitAL(path_.c_str()));
        ASSERT_NE(alcGetCurrentContext(), nullptr);
    }

    tgtest::TempDir dir_;
    std::string path_ = dir_.path() + "/";
    ALSOUND sound_;
};

TEST_F(SoundTest, NamesStartAtZero) {
    ALSOUND s;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.buffers[i], 0u);
        EXPECT_EQ(s.sources[i], 0u);
    }
}

TEST_F(SoundTest, LoadConfiguresEachSourceAndStartsBellsAndWind) {
    Start();
    ASSERT_TRUE(sound_.LoadSounds(path_.c_str()));
    struct Expected {
        float gain;
        ALint looping;
        ALint state;
        ALint rate;
    };
    const Expected want[3] = {{kBellsGain, AL_TRUE, AL_PLAYING, 22050},
                              {kVoiceGain, AL_FALSE, AL_INITIAL, 8000},
                              {kWindGain, AL_TRUE, AL_PLAYING, 11025}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ALuint s = sound_.sources[i];
        ASSERT_TRUE(alIsSource(s));
        ASSERT_TRUE(alIsBuffer(sound_.buffers[i]));
        EXPECT_EQ(SourceInt(s, AL_BUFFER), static_cast<ALint>(sound_.buffers[i]));
        EXPECT_FLOAT_EQ(SourceFloat(s, AL_GAIN), want[i].gain);
        EXPECT_FLOAT_EQ(SourceFloat(s, AL_PITCH), 1.0f);
        EXPECT_EQ(SourceInt(s, AL_LOOPING), want[i].looping);
        EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), want[i].state);
        EXPECT_FLOAT_EQ(SourceFloat(s, AL_REFERENCE_DISTANCE), kReferenceDistance);
        const float rolloff[3] = {kRolloff, kVoiceRolloff, 0.0f};
        EXPECT_FLOAT_EQ(SourceFloat(s, AL_ROLLOFF_FACTOR), rolloff[i]);
        ALint freq = 0;
        alGetBufferi(sound_.buffers[i], AL_FREQUENCY, &freq);
        EXPECT_EQ(freq, want[i].rate);
        ALfloat p[3] = {1, 1, 1}, v[3] = {1, 1, 1};
        alGetSourcefv(s, AL_POSITION, p);
        alGetSourcefv(s, AL_VELOCITY, v);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(p[k], 0.0f);
            EXPECT_EQ(v[k], 0.0f);
        }
    }
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_FLOAT_EQ(alGetFloat(AL_DOPPLER_FACTOR), kDopplerFactor);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// The gain the distance model gives, from its constants: the team is heard in every view, less
// the further it is.
TEST_F(SoundTest, TheTeamIsHeardFromEveryViewAndFainterFurtherAway) {
    struct View {
        const char* name;
        float distance;
        float atLeastDb;
    };
    // Levels against the bells file played at full gain.
    const View views[] = {{"riding along", 2, -12},    {"facing the team", 15, -12},
                          {"orbiting", 40, -15},       {"rooftop nearby", 100, -20},
                          {"street corner", 500, -31}, {"across the city", 800, -35}};
    float previous = kBellsGain;
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        const float d = std::max(v.distance, kReferenceDistance);
        const float gain = kBellsGain * kReferenceDistance /
                           (kReferenceDistance + kRolloff * (d - kReferenceDistance));
        EXPECT_GE(20.0f * std::log10(gain), v.atLeastDb);
        EXPECT_LE(gain, previous);
        previous = gain;
    }
    EXPECT_LT(previous, 0.2f * kBellsGain) << "far is clearly fainter than near";
}

TEST_F(SoundTest, VoiceRestartsWhenPlayedAgain) {
    Start();
    ASSERT_TRUE(sound_.LoadSounds(path_.c_str()));
    const ALuint voice = sound_.sources[1];
    sound_.PlaySource(1);
    EXPECT_EQ(SourceInt(voice, AL_SOURCE_STATE), AL_PLAYING);
    const ALint before = OffsetOnceMoving(voice);
    ASSERT_GE(before, 800) << "the null backend never mixed the voice";
    sound_.PlaySource(1);
    EXPECT_EQ(SourceInt(voice, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_LT(SourceInt(voice, AL_SAMPLE_OFFSET), before);
}

TEST_F(SoundTest, ListenerTakesPositionAndUnnormalisedOrientation) {
    Start();
    ASSERT_TRUE(sound_.LoadSounds(path_.c_str()));
    sound_.SetListenerPos(VECTOR3D(1, 2, 3), VECTOR3D(0, 50, -300), VECTOR3D(0, 1, 0));
    ALfloat pos[3] = {}, vel[3] = {9, 9, 9}, ori[6] = {};
    alGetListenerfv(AL_POSITION, pos);
    alGetListenerfv(AL_VELOCITY, vel);
    alGetListenerfv(AL_ORIENTATION, ori);
    EXPECT_EQ(pos[0], 1.0f);
    EXPECT_EQ(pos[1], 2.0f);
    EXPECT_EQ(pos[2], 3.0f);
    for (float v : vel)
        EXPECT_EQ(v, 0.0f);
    sound_.SetListenerPos(VECTOR3D(1, 2, 3), VECTOR3D(0, 0, -1), VECTOR3D(0, 1, 0),
                          VECTOR3D(4, 5, 6));
    alGetListenerfv(AL_VELOCITY, vel);
    EXPECT_EQ(vel[0], 4.0f);
    EXPECT_EQ(vel[2], 6.0f);
    const float want[6] = {0, 50, -300, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(ori[i], want[i]) << i;
}

TEST_F(SoundTest, SourcesFollowTheirPositionsAndBadIndicesAreIgnored) {
    Start();
    ASSERT_TRUE(sound_.LoadSounds(path_.c_str()));
    sound_.SetSourcePos(VECTOR3D(10, 20, 30), VECTOR3D(1, 2, 3), 0);
    sound_.SetSourcePos(VECTOR3D(-5, 6, 7), VECTOR3D(0, 0, 0), 2);
    sound_.SetSourcePos(VECTOR3D(99, 99, 99), VECTOR3D(0, 0, 0), 3);
    sound_.SetSourcePos(VECTOR3D(99, 99, 99), VECTOR3D(0, 0, 0), -1);
    sound_.PlaySource(7);
    ALfloat p[3] = {}, v[3] = {};
    alGetSourcefv(sound_.sources[0], AL_POSITION, p);
    alGetSourcefv(sound_.sources[0], AL_VELOCITY, v);
    EXPECT_EQ(p[0], 10.0f);
    EXPECT_EQ(p[2], 30.0f);
    EXPECT_EQ(v[1], 2.0f);
    alGetSourcefv(sound_.sources[2], AL_POSITION, p);
    EXPECT_EQ(p[0], -5.0f);
    alGetSourcefv(sound_.sources[1], AL_POSITION, p);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// The wind's second source answers the first from the other side of the listener, half a loop
// apart, so the two never sound the same sample together.
TEST_F(SoundTest, WindEchoPlaysOppositeTheWindAndGoesWithKill) {
    Start();
    ASSERT_TRUE(sound_.LoadSounds(path_.c_str()));
    const ALuint echo = sound_.windEcho;
    ASSERT_TRUE(alIsSource(echo));
    EXPECT_EQ(SourceInt(echo, AL_BUFFER), static_cast<ALint>(sound_.buffers[2]));
    EXPECT_EQ(SourceInt(echo, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(SourceInt(echo, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_FLOAT_EQ(SourceFloat(echo, AL_GAIN), kWindGain);
    const ALint apart =
        SourceInt(echo, AL_SAMPLE_OFFSET) - SourceInt(sound_.sources[2], AL_SAMPLE_OFFSET);
    EXPECT_NEAR((apart + 11025) % 11025, 11025 / 2, 600);

    sound_.SetListenerPos(VECTOR3D(100, 20, -50), VECTOR3D(0, 0, -1), VECTOR3D(0, 1, 0));
    sound_.SetSourcePos(VECTOR3D(110, 20, -50), VECTOR3D(3, 0, 0), 2);
    ALfloat p[3] = {}, v[3] = {};
    alGetSourcefv(echo, AL_POSITION, p);
    alGetSourcefv(echo, AL_VELOCITY, v);
    EXPECT_FLOAT_EQ(p[0], 90.0f);
    EXPECT_FLOAT_EQ(p[1], 20.0f);
    EXPECT_FLOAT_EQ(p[2], -50.0f);
    EXPECT_FLOAT_EQ(v[0], 3.0f);

    EXPECT_TRUE(sound_.KillAL());
    EXPECT_EQ(sound_.windEcho, 0u);
}

TEST_F(SoundTest, MissingVoiceFailsAfterBellsAndKillReleasesThem) {
    Start(/*withVoice=*/false);
    EXPECT_FALSE(sound_.LoadSounds(path_.c_str()));
    ASSERT_TRUE(alIsBuffer(sound_.buffers[0]));
    ASSERT_TRUE(alIsSource(sound_.sources[0]));
    EXPECT_EQ(sound_.buffers[1], 0u);
    EXPECT_EQ(sound_.sources[1], 0u);
    EXPECT_EQ(sound_.buffers[2], 0u);

    EXPECT_TRUE(sound_.KillAL());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sound_.buffers[i], 0u);
        EXPECT_EQ(sound_.sources[i], 0u);
    }
    // The device is closed too: a new start in the same process works from scratch.
    Start();
    EXPECT_TRUE(sound_.LoadSounds(path_.c_str()));
}

TEST_F(SoundTest, KillTwiceAndLoadWithoutDeviceAreHarmless) {
    EXPECT_FALSE(sound_.LoadSounds(path_.c_str())) << "no context: nothing can load";
    EXPECT_TRUE(sound_.KillAL());
    Start();
    ASSERT_TRUE(sound_.LoadSounds(path_.c_str()));
    EXPECT_TRUE(sound_.KillAL());
    EXPECT_TRUE(sound_.KillAL());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

} // namespace
