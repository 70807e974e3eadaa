// The track reader against files written by the writer and against hand-made broken bytes.
#include "host/MidiFile.h"
#include "host/MidiWriter.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> Header(int tracks, int division) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            0,
            1,
            0,
            static_cast<uint8_t>(tracks),
            static_cast<uint8_t>(division >> 8),
            static_cast<uint8_t>(division)};
}

std::vector<uint8_t> WithTrack(std::vector<uint8_t> file, const std::vector<uint8_t>& body) {
    file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, static_cast<uint8_t>(body.size() >> 8),
                             static_cast<uint8_t>(body.size())});
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

bool Parse(const std::vector<uint8_t>& bytes, MidiFileInfo& info, std::string& error) {
    return ParseMidiFile(bytes.data(), bytes.size(), info, error);
}

TEST(MidiFile, LastEventOfEachTrackIgnoresEndOfTrack) {
    MidiTrackWriter conductor, tune, empty;
    conductor.Tempo(0, 90);
    conductor.EndAt(480 * 200); // a late end marker is not an event
    tune.Program(0, 0, 8);
    tune.Note(480 * 10, 480 * 2, 0, 60, 90); // note-off at beat 12
    tune.Control(480 * 11, 0, 7, 100);
    const std::vector<uint8_t> bytes = EncodeMidiFile({conductor, tune, empty}, 480);
    MidiFileInfo info;
    std::string error;
    ASSERT_TRUE(Parse(bytes, info, error)) << error;
    EXPECT_EQ(info.format, 1);
    EXPECT_EQ(info.division, 480);
    ASSERT_EQ(info.trackLastBeats.size(), 3u);
    EXPECT_DOUBLE_EQ(info.trackLastBeats[0].value(), 0.0);
    EXPECT_DOUBLE_EQ(info.trackLastBeats[1].value(), 12.0);
    EXPECT_FALSE(info.trackLastBeats[2].has_value());
}

// The presets a synth needs for the file: program changes with their bank, drums on channel 10,
// and program 0 where notes sound before any program change; quiet notes select nothing.  The
// keys struck are kept apart for the drum channel and the others.
TEST(MidiFile, PresetsAndKeysTheFilePlays) {
    MidiTrackWriter a, b;
    a.Note(0, 96, 2, 60, 90);  // channel 3 plays before its program: the piano
    a.Program(96, 2, 40);      // then the violin
    a.Control(0, 3, 0, 8);     // bank 8 on channel 4
    a.Program(10, 3, 5);       // ... program 5 there
    b.Note(0, 96, 9, 36, 100); // drums: bank 128, program 0
    b.Program(200, 9, 25);     // another kit
    b.Note(0, 96, 5, 60, 0);   // a note-on of velocity 0 is a note-off: plays nothing
    MidiFileInfo info;
    std::string error;
    ASSERT_TRUE(Parse(EncodeMidiFile({a, b}, 96), info, error)) << error;
    const std::set<std::pair<int, int>> expected = {{0, 0}, {0, 40}, {8, 5}, {128, 0}, {128, 25}};
    EXPECT_EQ(info.presets, expected);
    EXPECT_EQ(info.melodicKeys.count(), 1u);
    EXPECT_TRUE(info.melodicKeys.test(60));
    EXPECT_EQ(info.drumKeys.count(), 1u);
    EXPECT_TRUE(info.drumKeys.test(36));
}

TEST(MidiFile, RunningStatusSysexAndForeignChunks) {
    // Running status note pair, a sysex, a meta event; a foreign chunk between the tracks.
    std::vector<uint8_t> body = {0x00, 0x90, 60,   100,  0x60, 60,  0, // on, then off by vel 0
                                 0x10, 0xf0, 0x02, 0x7e, 0xf7,         // sysex at 0x70
                                 0x81, 0x00, 0xff, 0x01, 0x01, 'x',    // text at 0xf0
                                 0x00, 0xff, 0x2f, 0x00};
    std::vector<uint8_t> file = Header(2, 96);
    file = WithTrack(file, body);
    file.insert(file.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2});
    file = WithTrack(file, {0x00, 0xff, 0x2f, 0x00});
    MidiFileInfo info;
    std::string error;
    ASSERT_TRUE(Parse(file, info, error)) << error;
    ASSERT_EQ(info.trackLastBeats.size(), 2u);
    EXPECT_DOUBLE_EQ(info.trackLastBeats[0].value(), 0xf0 / 96.0);
    EXPECT_FALSE(info.trackLastBeats[1].has_value());
}

TEST(MidiFile, BrokenFilesAreRejectedWithAReason) {
    const std::vector<uint8_t> eot = {0x00, 0xff, 0x2f, 0x00};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> longChunk = Header(1, 96);
    longChunk.insert(longChunk.end(), {'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00, 0xff, 0x2f, 0x00});
    const Case cases[] = {
        {"empty", {}, "MThd"},
        {"not midi", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96}, "MThd"},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, "cut short"},
        {"format 3", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 3, 0, 0, 0, 96}, "format"},
        {"smpte", WithTrack(Header(1, 0xe728), eot), "SMPTE"},
        {"division 0", WithTrack(Header(1, 0), eot), "0 ticks"},
        {"missing track", WithTrack(Header(2, 96), eot), "1 of 2"},
        {"chunk past end", longChunk, "past the end of the file"},
        {"no status", WithTrack(Header(1, 96), {0x00, 0x40, 0x40, 0x00, 0xff, 0x2f, 0x00}),
         "without a status"},
        {"cut note", WithTrack(Header(1, 96), {0x00, 0x90, 60}), "cut short"},
        {"long vlq", WithTrack(Header(1, 96), {0xff, 0xff, 0xff, 0xff, 0x00}), "event time"},
        {"meta past end", WithTrack(Header(1, 96), {0x00, 0xff, 0x01, 0x20, 'a'}), "meta"},
        {"realtime byte", WithTrack(Header(1, 96), {0x00, 0xf8, 0x00, 0xff, 0x2f, 0x00}),
         "not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidiFileInfo info;
        info.division = 7;
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, info, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(info.division, 7) << "info is left alone on failure";
    }
}

TEST(MidiFile, ReadsFilesAndRefusesWhatIsNotOne) {
    tgtest::TempDir dir;
    MidiTrackWriter t;
    t.Note(0, 96, 0, 64, 80);
    std::string error;
    ASSERT_TRUE(SaveFile(dir.File("a.mid"), EncodeMidiFile({t}, 96), error)) << error;
    std::vector<unsigned char> bytes;
    MidiFileInfo info;
    ASSERT_TRUE(ReadMidiFile(dir.File("a.mid"), bytes, info, error)) << error;
    EXPECT_DOUBLE_EQ(info.trackLastBeats.at(0).value(), 1.0);
    EXPECT_FALSE(ReadMidiFile(dir.File("missing.mid"), bytes, info, error));
    EXPECT_NE(error.find("missing.mid"), std::string::npos);
    EXPECT_FALSE(ReadMidiFile(dir.path(), bytes, info, error));
    dir.Write("big.mid", std::vector<unsigned char>(kMaxMidiFileSize + 1, 0));
    EXPECT_FALSE(ReadMidiFile(dir.File("big.mid"), bytes, info, error));
    EXPECT_NE(error.find("too large"), std::string::npos);
}

} // namespace
