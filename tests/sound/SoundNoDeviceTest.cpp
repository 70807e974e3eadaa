// With no usable audio backend the sound manager reports failure and leaves nothing open.
// Its own executable: OpenAL Soft reads its backend list once per process.
#include "sound/Sound.h"

#include "TempDir.h"
#include "WavFixture.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cstdlib>

TEST(SoundNoDevice, InitFailsAndNothingIsCurrent) {
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    tgtest::TempDir dir;
    ASSERT_TRUE(tgtest::WriteToneWav(dir.File("bells.wav"), 8000, 800));
    ALSOUND sound;
    EXPECT_FALSE(sound.InitAL((dir.path() + "/").c_str()));
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(sound.LoadSounds((dir.path() + "/").c_str()));
    EXPECT_EQ(alutCreateBufferFromFile(dir.File("bells.wav").c_str()), 0u);
    EXPECT_TRUE(sound.KillAL());
}
