// Carol playback on the real FluidSynth with Debian's SoundFont and no audio device.
#include "host/FluidMidi.h"
#include "host/CarolPlayer.h"
#include "host/FluidLibrary.h"
#include "host/MidiFile.h"
#include "host/MidiWriter.h"
#include "host/SoundFontSubset.h"
#include "host/TuneTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace {

std::unique_ptr<MidiService> SilentService() {
    FluidMidiOptions options;
    options.audioOutput = false;
    return std::make_unique<FluidMidiService>(options);
}

// A tune at 1200 beats per minute: two tracks whose notes end at beats lastA and lastB; with
// lateEnd the second track's End-of-Track comes 40 beats after its last note.
std::vector<uint8_t> FastTune(int lastA, int lastB, bool lateEnd = true) {
    const uint32_t q = 96;
    MidiTrackWriter conductor, a, b;
    conductor.Tempo(0, 1200);
    a.Program(0, 0, 8);
    a.Note(0, q * lastA, 0, 72, 100);
    b.Program(0, 1, 48);
    b.Note(q, q * (lastB - 1), 1, 48, 100);
    if (lateEnd)
        b.EndAt(q * (lastB + 40)); // does not lengthen the tune
    return EncodeMidiFile({conductor, a, b}, q);
}

TEST(FluidMidi, TracksEndingAtBeats96And120GiveLength124) {
    tgtest::TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveFile(dir.File("t.mid"), FastTune(96, 120), error)) << error;
    CarolPlayer carols(SilentService);
    ASSERT_TRUE(carols.playMidi(dir.File("t.mid").c_str()));
    EXPECT_DOUBLE_EQ(carols.sequenceLength, 124.0);
    ASSERT_NE(carols.sequence, nullptr);
    EXPECT_EQ(carols.sequence->TrackCount(), 3);
    carols.Release(true);
}

// The length is taken over every track, wherever the longest one stands, tracks without notes
// (only a name, or nothing) leaving it alone: each file of tracks ending at 96 and 120 gives 124.
TEST(FluidMidi, LengthIsTheLatestEndOverSeveralTracks) {
    const uint32_t q = 96;
    const std::vector<std::vector<int>> files = {
        {120, 96}, {96, 120}, {50, 120, 96, 0}, {0, 96, 110, 120, 100, 64}, {120, 120, 96}};
    tgtest::TempDir dir;
    for (const std::vector<int>& ends : files) {
        SCOPED_TRACE(testing::PrintToString(ends));
        std::vector<MidiTrackWriter> tracks(1);
        tracks[0].Tempo(0, 1200);
        for (int end : ends) {
            MidiTrackWriter& t = tracks.emplace_back();
            const int channel = static_cast<int>(tracks.size() - 2);
            if (end > 0)
                t.Note(q * 2, q * (end - 2), channel, 60 + channel, 100);
            else
                t.Name(0, "empty");
        }
        std::string error;
        ASSERT_TRUE(SaveFile(dir.File("t.mid"), EncodeMidiFile(tracks, q), error)) << error;
        CarolPlayer carols(SilentService);
        ASSERT_TRUE(carols.playMidi(dir.File("t.mid").c_str()));
        EXPECT_DOUBLE_EQ(carols.sequenceLength, 124.0);
        EXPECT_EQ(carols.sequence->TrackCount(), static_cast<int>(ends.size() + 1));
        carols.Release(true);
    }
}

TEST(FluidMidi, LoadFailuresReturnFalse) {
    tgtest::TempDir dir;
    dir.Write("bad.mid", std::string("MThd but nothing after it"));
    CarolPlayer carols(SilentService);
    EXPECT_FALSE(carols.playMidi(dir.File("missing.mid").c_str()));
    EXPECT_FALSE(carols.playMidi(dir.File("bad.mid").c_str()));
    EXPECT_FALSE(carols.playMidi(dir.path().c_str()));

    FluidMidiOptions noFont;
    noFont.audioOutput = false;
    noFont.soundFont = dir.File("none.sf2");
    std::string error;
    ASSERT_TRUE(SaveFile(dir.File("t.mid"), FastTune(4, 4), error));
    CarolPlayer fontless([&] { return std::make_unique<FluidMidiService>(noFont); });
    EXPECT_FALSE(fontless.playMidi(dir.File("t.mid").c_str()));
}

TEST(FluidMidi, SilentPlayerRunsPastTheEndAndTheNextTuneFollows) {
    tgtest::TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveFile(dir.File("deck.mid"), FastTune(8, 8, false), error));
    // FluidSynth's player is done after 8 beats (0.4 s); the tune counts as over after 12.
    SETTINGS settings;
    settings.PLAYMUSIC = true;
    settings.SelectedTune = 13;
    char resPath[kDataPathSize] = {};
    std::strcpy(resPath, (dir.path() + "/").c_str());
    CarolPlayer carols(SilentService);
    carols.Step(0.03, settings, resPath);
    ASSERT_TRUE(settings.PLAYMUSIC);
    ASSERT_NE(carols.player, nullptr);
    EXPECT_DOUBLE_EQ(carols.sequenceLength, 12.0);
    // The clock is FluidSynth's, driven in real time by the silent clock: wait (bounded).
    double beats = 0.0;
    for (int i = 0; i < 500 && !(beats > carols.sequenceLength); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        beats = carols.player->CurrentBeats();
    }
    ASSERT_GT(beats, carols.sequenceLength);
    carols.Step(30.01, settings, resPath); // the next poll notices the end and starts again
    EXPECT_TRUE(settings.PLAYMUSIC);
    ASSERT_NE(carols.player, nullptr);
    const double restarted = carols.player->CurrentBeats();
    EXPECT_LT(restarted, 12.0);
    carols.Release(true);
}

// FluidSynth must not gain or lose a player mid-render; the service keeps them apart.
TEST(FluidMidi, PlayersComeAndGoWhileTheSynthRenders) {
    tgtest::TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveFile(dir.File("t.mid"), FastTune(8, 8), error));
    auto service = SilentService();
    auto sequence = service->LoadSequence(dir.File("t.mid").c_str());
    ASSERT_NE(sequence, nullptr);
    for (int i = 0; i < 200; ++i) {
        auto player = service->CreatePlayer(*sequence);
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->Start());
        if (i % 20 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(15)); // let notes sound
    }
}

TEST(FluidMidi, RenderWithoutAudioDeviceIsNotSilent) {
    tgtest::TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveFile(dir.File("t.mid"), FastTune(8, 8), error));
    std::vector<float> stereo;
    ASSERT_TRUE(RenderMidiFile(dir.File("t.mid"), kDefaultSoundFont, 10.0, stereo));
    double peak = 0.0;
    for (float v : stereo)
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    EXPECT_GT(stereo.size() / 2, 44100u / 4);
    EXPECT_GT(peak, 0.01);
    EXPECT_FALSE(RenderMidiFile(dir.File("missing.mid"), kDefaultSoundFont, 1.0, stereo));
}

// A synth that sees only the presets the tunes play, and of those only the zones their keys
// reach, sounds exactly as with the whole font.
TEST(SoundFontSubset, TunesSoundTheSameWithOnlyTheirPresets) {
    tgtest::TempDir dir;
    MidiTrackWriter tune;
    tune.Tempo(0, 240);
    tune.Program(0, 0, 73);
    tune.Note(0, 96 * 4, 0, 72, 100);
    tune.Program(0, 1, 48);
    tune.Note(48, 96 * 4, 1, 55, 90);
    tune.Note(96, 96 * 2, 9, 38, 110); // the drum kit
    std::string error;
    ASSERT_TRUE(SaveFile(dir.File("t.mid"), EncodeMidiFile({tune}, 96), error)) << error;
    std::vector<float> whole, subset;
    ASSERT_TRUE(RenderMidiFile(dir.File("t.mid"), kDefaultSoundFont, 4.0, whole));
    ASSERT_TRUE(RenderMidiFile(dir.File("t.mid"), kDefaultSoundFont, 4.0, subset, dir.path()));
    ASSERT_GT(whole.size(), 44100u);
    EXPECT_TRUE(whole == subset) << "the subset renders differently";

    const SoundFontPresets presets = {{0, 73}, {0, 48}, {128, 0}};
    const auto image = MakeSoundFontSubset(kDefaultSoundFont, presets, error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(image->presetCount, 3);
    EXPECT_LT(image->tail.size(), 200000u); // the kept zones only (plus every sample header)
    // Knowing the keys leaves out the zones no key reaches (the render above used them).
    SoundFontPresetKeys keys;
    keys[{0, 73}].set(72);
    keys[{0, 48}].set(55);
    keys[{128, 0}].set(38);
    const auto narrow = MakeSoundFontSubset(kDefaultSoundFont, presets, error, &keys);
    ASSERT_NE(narrow, nullptr) << error;
    EXPECT_EQ(narrow->presetCount, 3);
    EXPECT_LT(narrow->tail.size(), image->tail.size());
}

// What an earlier tune left on a channel this one does not play would keep its samples loaded
// for as long as the carols run; a channel this one plays before any program change of its own
// sounds General MIDI's piano, not the earlier tune's instrument.
TEST(FluidMidi, ATuneStartsWithOnlyItsOwnInstrumentsOnTheChannels) {
    // Channel 0 picks the organ before its first note; channel 1 plays first and picks the
    // violin later; channel 9 plays drums with no program change; the rest stay silent.
    MidiTrackWriter first, second;
    first.Program(0, 0, 19);
    first.Note(0, 96, 0, 60, 100);
    first.Note(0, 96, 9, 38, 100);
    second.Note(0, 96, 1, 62, 100);
    second.Program(96 * 4, 1, 40);
    const std::vector<uint8_t> bytes = EncodeMidiFile({first, second}, 96);
    MidiFileInfo info;
    std::string error;
    ASSERT_TRUE(ParseMidiFile(bytes.data(), bytes.size(), info, error)) << error;
    EXPECT_EQ(info.channelsWithNotes.to_ulong(), (1u << 0) | (1u << 1) | (1u << 9));
    EXPECT_EQ(info.channelsOnDefaultProgram.to_ulong(), (1u << 1) | (1u << 9));

    const FluidLibrary* fluid = Fluid(&error);
    ASSERT_NE(fluid, nullptr) << error;
    const std::unique_ptr<fluid_settings_t, decltype(fluid->delete_fluid_settings)> settings(
        fluid->new_fluid_settings(), fluid->delete_fluid_settings);
    fluid->fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 1);
    const std::unique_ptr<fluid_synth_t, decltype(fluid->delete_fluid_synth)> owner(
        fluid->new_fluid_synth(settings.get()), fluid->delete_fluid_synth);
    fluid_synth_t* synth = owner.get();
    ASSERT_NE(synth, nullptr);
    const int font = fluid->fluid_synth_sfload(synth, kDefaultSoundFont, 0);
    ASSERT_NE(font, FLUID_FAILED);
    // What an earlier tune left behind.
    for (int channel : {0, 1, 2, 9})
        ASSERT_EQ(fluid->fluid_synth_program_select(synth, channel, font, 0, 48), FLUID_OK);

    PrepareChannels(synth, font, info);
    const auto presetOf = [&](int channel) -> std::pair<int, int> {
        if (fluid->fluid_synth_get_channel_preset(synth, channel) == nullptr)
            return {-1, -1};
        int sfont = 0, bank = 0, program = 0;
        fluid->fluid_synth_get_program(synth, channel, &sfont, &bank, &program);
        return {bank, program};
    };
    EXPECT_EQ(presetOf(0), std::make_pair(0, 48)) << "left to its own program change";
    EXPECT_EQ(presetOf(1), std::make_pair(0, 0)) << "plays before its program change";
    EXPECT_EQ(presetOf(2), std::make_pair(-1, -1)) << "not played";
    EXPECT_EQ(presetOf(9), std::make_pair(128, 0)) << "the drum kit";
}

// Broken preset data gives a reason, never a read outside it.
TEST(SoundFontSubset, BrokenPresetDataIsRefusedWithAReason) {
    std::string error;
    const auto image = MakeSoundFontSubset(kDefaultSoundFont, {{0, 73}}, error);
    ASSERT_NE(image, nullptr) << error;
    const std::vector<unsigned char> good(image->tail.begin() + 12, image->tail.end());
    std::vector<unsigned char> out;
    ASSERT_TRUE(SubsetPresetData(good, {{0, 73}}, out, error)) << error;
    EXPECT_EQ(out, image->tail) << "subsetting a subset changes nothing";

    std::vector<unsigned char> cut(good.begin(), good.begin() + 40);
    EXPECT_FALSE(SubsetPresetData(cut, {{0, 73}}, out, error));
    EXPECT_NE(error.find("runs past"), std::string::npos) << error;

    std::vector<unsigned char> badBag = good;
    badBag[8 + 24] = 0xff; // the first preset's bag index, far past the bag table
    badBag[8 + 25] = 0x7f;
    EXPECT_FALSE(SubsetPresetData(badBag, {{0, 73}}, out, error));
    EXPECT_NE(error.find("outside the bag table"), std::string::npos) << error;

    EXPECT_EQ(MakeSoundFontSubset("/nonexistent.sf2", {{0, 0}}, error), nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

} // namespace
