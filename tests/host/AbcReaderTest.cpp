// The carol baker's ABC reader and arranger on small tunes written inline.
#include "AbcTune.h"
#include "CarolArranger.h"

#include "host/MidiFile.h"

#include "MidiNoteOns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using carols::AbcTune;

AbcTune Parse(const std::string& body,
              const std::string& header = "M:4/4\nL:1/4\nQ:1/4=120\nK:C\n") {
    AbcTune tune;
    std::string error;
    EXPECT_TRUE(carols::ParseAbc("X:1\nT:Test\n" + header + body, tune, error)) << error;
    return tune;
}

std::vector<int> Keys(const AbcTune& t) {
    std::vector<int> k;
    for (const auto& n : t.notes)
        k.push_back(n.key);
    return k;
}

std::vector<double> Lengths(const AbcTune& t) {
    std::vector<double> l;
    for (const auto& n : t.notes)
        l.push_back(n.length);
    return l;
}

TEST(AbcReader, PitchesOctavesAndKeySignatures) {
    EXPECT_EQ(Keys(Parse("C D E F G A B c | c' C, z |]")),
              (std::vector<int>{60, 62, 64, 65, 67, 69, 71, 72, 84, 48}));
    // F major flattens B; D major sharpens F and C; E dorian sharpens F and C too.
    EXPECT_EQ(Keys(Parse("B b |]", "M:4/4\nL:1/4\nQ:1/4=100\nK:F\n")), (std::vector<int>{70, 82}));
    EXPECT_EQ(Keys(Parse("F c |]", "M:4/4\nL:1/4\nQ:1/4=100\nK:D\n")), (std::vector<int>{66, 73}));
    EXPECT_EQ(Keys(Parse("F c |]", "M:4/4\nL:1/4\nQ:1/4=100\nK:Edor\n")),
              (std::vector<int>{66, 73}));
    EXPECT_EQ(Keys(Parse("B e |]", "M:4/4\nL:1/4\nQ:1/4=100\nK:Gm\n")), (std::vector<int>{70, 75}));
}

TEST(AbcReader, AccidentalsLastToTheBarLineAtTheirOctave) {
    EXPECT_EQ(Keys(Parse("^F F f =F | F _B B ^^C |]")),
              (std::vector<int>{66, 66, 77, 65, 65, 70, 70, 62}));
}

TEST(AbcReader, LengthsTiesBrokenRhythmAndTriplets) {
    const AbcTune t = Parse("C2 D/2 E/ F3/2 G// | A>B c<d | (3efg a2 | b- b z2 |]");
    EXPECT_EQ(Lengths(t), (std::vector<double>{2, 0.5, 0.5, 1.5, 0.25, 1.5, 0.5, 0.5, 1.5, 2.0 / 3,
                                               2.0 / 3, 2.0 / 3, 2, 2}));
    EXPECT_DOUBLE_EQ(t.length, 16.75);
    EXPECT_EQ(t.notes.back().key, 83) << "tied b is one note of two beats";
}

TEST(AbcReader, RepeatsAndEndingsUnroll) {
    EXPECT_EQ(Keys(Parse("|: C D :| E F |]")), (std::vector<int>{60, 62, 60, 62, 64, 65}));
    EXPECT_EQ(Keys(Parse("C |: D |1 E :|2 F |]")), (std::vector<int>{60, 62, 64, 62, 65}));
    EXPECT_EQ(Keys(Parse("C D :: E F :| G |]")),
              (std::vector<int>{60, 62, 60, 62, 64, 65, 64, 65, 67}));
    EXPECT_EQ(Keys(Parse("|: C [1 D :| [2 E |]")), (std::vector<int>{60, 62, 60, 64}));
}

TEST(AbcReader, PickupBarsChordsAndTempo) {
    const AbcTune t =
        Parse("\"G\"D | \"C\"E2 \"G7/B\"F4 | [CEG]4 |]", "M:3/4\nL:1/8\nQ:3/8=60\nK:C\n");
    EXPECT_DOUBLE_EQ(t.beatsPerMinute, 90.0);
    EXPECT_DOUBLE_EQ(t.pickup, 0.5);
    EXPECT_EQ(t.bars, (std::vector<double>{0.0, 0.5, 3.5}));
    ASSERT_EQ(t.chords.size(), 3u);
    EXPECT_EQ(t.chords[1].root, 0);
    EXPECT_DOUBLE_EQ(t.chords[2].start, 1.5);
    EXPECT_EQ(t.chords[2].root, 7);
    EXPECT_EQ(t.chords[2].bass, 11);
    EXPECT_EQ(t.chords[2].intervals, (std::vector<int>{0, 4, 7, 10}));
    EXPECT_EQ(t.notes.size(), 6u) << "the bracketed chord gives three notes at once";
    EXPECT_DOUBLE_EQ(t.notes[3].start, t.notes[5].start);
}

TEST(AbcReader, ChordSymbols) {
    struct Case {
        const char* text;
        bool ok;
        int root;
        std::vector<int> intervals;
    };
    const Case cases[] = {{"F#m7", true, 6, {0, 3, 7, 10}},
                          {"Bb", true, 10, {0, 4, 7}},
                          {"Em7b5", true, 4, {0, 3, 6, 10}},
                          {"Gsus4", true, 7, {0, 5, 7}},
                          {"H7", false, 0, {}},
                          {"Cxyz", false, 0, {}},
                          {"C/Q", false, 0, {}},
                          {"", false, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        carols::AbcChord chord;
        EXPECT_EQ(carols::ParseChordSymbol(c.text, chord), c.ok);
        if (c.ok) {
            EXPECT_EQ(chord.root, c.root);
            EXPECT_EQ(chord.intervals, c.intervals);
        }
    }
}

TEST(AbcReader, BrokenTunesSayWhereAndWhy) {
    const std::string h = "X:1\nM:4/4\nL:1/4\nQ:1/4=100\nK:C\n";
    const std::pair<std::string, std::string> cases[] = {
        {"X:1\nM:4/4\nL:1/4\nQ:1/4=100\nC D |]\n", "before the K: field"},
        {"X:1\nM:4/4\nQ:1/4=100\nK:C\nC D |]\n", "L: must come before K:"},
        {"X:1\nM:4/4\nL:1/4\nK:C\nC D |]\n", "Q:"},
        {"X:1\nM:4/4\nL:1/4\nQ:1/4=100\nK:H\nC |]\n", "key"},
        {"X:1\nM:4/4\nL:1/4\nQ:1/4=100\nK:Cxyz\nC |]\n", "mode"},
        {h + "C D # E |]\n", "line 6, column 5: unexpected character"},
        {h + "\"G C D |]\n", "chord symbol is not closed"},
        {h + "\"Q7\"C |]\n", "chord symbol \"Q7\""},
        {h + "[CEG\n", "chord bracket"},
        {h + "C |1 D :|\n", "first ending without a second"},
        {h + "- C |]\n", "tie without a note"},
        {h + "C99 |]\n", "note length"},
        {h + "M:3/4\nC |]\n", "fields inside the tune body"},
        {h + "z4 |]\n", "no notes"},
        {h + "C,,,,,, |]\n", "MIDI range"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        AbcTune tune;
        std::string error;
        EXPECT_FALSE(carols::ParseAbc(text, tune, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

carols::AbcVersion Version(std::vector<std::pair<std::string, std::string>> options) {
    carols::AbcVersion v;
    v.options = std::move(options);
    return v;
}

TEST(CarolArranger, VersesTracksAndLength) {
    const AbcTune t = Parse("\"C\"C D E F | \"G7\"G A B c |]"); // 8 beats at 120: 4 s a verse
    carols::CarolFile f;
    std::string error;
    ASSERT_TRUE(carols::ArrangeCarol(t, Version({{"file", "t.mid"}, {"verses", "3"}}), f, error))
        << error;
    EXPECT_EQ(f.fileName, "t.mid");
    // 20 beats at 120, the last bar slowing to 0.9 and 0.78 of that.
    EXPECT_NEAR(f.seconds, 10.0 + 1.0 / 0.9 + 1.0 / 0.78, 1e-9);
    MidiFileInfo info;
    ASSERT_TRUE(ParseMidiFile(f.bytes.data(), f.bytes.size(), info, error)) << error;
    ASSERT_EQ(info.trackLastBeats.size(), 5u); // conductor, melody, pad, bass, broken chords
    for (size_t i = 1; i < 5; ++i) {
        ASSERT_TRUE(info.trackLastBeats[i].has_value());
        EXPECT_LE(*info.trackLastBeats[i], 24.5); // broken chords ring on
        EXPECT_GT(*info.trackLastBeats[i], 23.0);
    }

    ASSERT_TRUE(carols::ArrangeCarol(
        t, Version({{"file", "u.mid"}, {"pad", "none"}, {"bass", "none"}, {"arp", "none"}}), f,
        error));
    ASSERT_TRUE(ParseMidiFile(f.bytes.data(), f.bytes.size(), info, error));
    EXPECT_EQ(info.trackLastBeats.size(), 2u);
}

TEST(CarolArranger, GainScalesEveryVelocityWithinTheMidiRange) {
    const AbcTune t = Parse("\"C\"C D E F | \"G7\"G A B c |]");
    auto velocities = [&](const char* gain) {
        carols::CarolFile f;
        std::string error;
        EXPECT_TRUE(carols::ArrangeCarol(t, Version({{"file", "t.mid"}, {"gain", gain}}), f, error))
            << error;
        std::vector<int> v;
        for (size_t track = 1; track < 5; ++track)
            for (const NoteOn& n : NoteOns(f.bytes, track))
                v.push_back(n.velocity);
        return v;
    };
    const std::vector<int> plain = velocities("0"), louder = velocities("4"),
                           quieter = velocities("-12");
    ASSERT_EQ(plain.size(), louder.size());
    ASSERT_EQ(plain.size(), quieter.size());
    ASSERT_FALSE(plain.empty());
    for (size_t i = 0; i < plain.size(); ++i) {
        // 4 dB is a factor of 10^(4/40) on velocity; capped at 127.
        EXPECT_EQ(louder[i], std::min(127, int(std::lround(plain[i] * std::pow(10.0, 0.1)))));
        EXPECT_EQ(quieter[i], std::max(1, int(std::lround(plain[i] * std::pow(10.0, -0.3)))));
    }
}

TEST(CarolArranger, BadOptionsAreRefused) {
    const AbcTune t = Parse("C D E F |]");
    const std::vector<std::pair<std::string, std::string>> bad[] = {
        {{"verses", "2"}},
        {{"file", "a/b.mid"}},
        {{"file", "x.mid"}, {"melody", "128"}},
        {{"file", "x.mid"}, {"melody", "1,,2"}},
        {{"file", "x.mid"}, {"pad", "strings"}},
        {{"file", "x.mid"}, {"tempo", "500"}},
        {{"file", "x.mid"}, {"transpose", "13"}},
        {{"file", "x.mid"}, {"colour", "red"}},
        {{"file", "x.mid"}, {"gain", "7"}},
        {{"file", "x.mid"}, {"gain", "loud"}},
        {{"file", "x.mid"}, {"gain", "nan"}},
    };
    for (const auto& options : bad) {
        carols::CarolFile f;
        std::string error;
        EXPECT_FALSE(carols::ArrangeCarol(t, Version(options), f, error)) << options[0].first;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
