// The shipped carol collection: every melody bakes into a file the player accepts, named as the
// tune table lists it, public-domain tunes only, lasting 30 s to 5 min; one renders to sound.
#include "BakeCarols.h"

#include "host/CarolPlayer.h"
#include "host/FluidMidi.h"
#include "host/MidiFile.h"
#include "host/MidiWriter.h"
#include "host/TuneSources.h"
#include "host/TuneTable.h"

#include "MidiNoteOns.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Tunes whose melody is in the public domain (traditional, or published before 1929).
const std::set<std::string> kPublicDomain = {
    "1stnoel.mid", "3KINGS.MID",   "12days.mid",   "ANGELS2.MID",  "ASLATELY.MID", "Awayin.mid",
    "BAMBINO.MID", "BELL.MID",     "CAROBEL.MID",  "COMYE.MID",    "ohcome.mid",   "deck.mid",
    "DECKPW.MID",  "DingDong.mid", "EMMANUEL.MID", "GODREST.MID",  "GODRESTY.MID", "godrestyou.mid",
    "hark.mid",    "HOLLY.MID",    "Hollyivy.mid", "isaw3shp.mid", "ITCAME.MID",   "jingle.mid",
    "joy.mid",     "O_holy.mid",   "Ohlittle.mid", "OTANNES.MID",  "silent.mid",   "SNGWENOW.MID",
    "SPFAIRY.MID", "WASSAIL.MID",  "WATCHLD2.MID", "WE3KNGGM.MID", "wewish.mid",   "XMASMED.MID",
    "xmastree.mid"};

std::string Option(const carols::AbcVersion& v, const std::string& key, const std::string& def) {
    for (const auto& [k, value] : v.options)
        if (k == key)
            return value;
    return def;
}

class ShippedCarols : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(carols::BuildCarols(TG_CAROL_SOURCE_DIR, files_, error)) << error;
    }
    std::vector<carols::CarolFile> files_;
};

TEST_F(ShippedCarols, NamedAsTheTableListsThemAndPublicDomainOnly) {
    ASSERT_GE(files_.size(), 12u);
    std::set<std::string> table;
    for (const auto& name : MusicFiles)
        table.insert(name);
    for (const carols::CarolFile& f : files_) {
        SCOPED_TRACE(f.fileName);
        EXPECT_EQ(table.count(f.fileName), 1u);
        EXPECT_EQ(kPublicDomain.count(f.fileName), 1u);
    }
}

TEST_F(ShippedCarols, AreExactlyTheTunesTheSheetCallsShipped) {
    std::set<std::string> baked;
    for (const carols::CarolFile& f : files_)
        baked.insert(f.fileName);
    for (int i = 0; i < kTuneCount; ++i) {
        SCOPED_TRACE(MusicFiles[i]);
        const TuneSource source = TuneSourceOf(i);
        EXPECT_EQ(baked.count(MusicFiles[i]) == 1, source == TuneSource::Shipped);
        if (source != TuneSource::Copyrighted) {
            EXPECT_EQ(kPublicDomain.count(MusicFiles[i]), 1u);
        }
    }
}

TEST_F(ShippedCarols, EachParsesAndLastsThirtySecondsToFiveMinutes) {
    for (const carols::CarolFile& f : files_) {
        SCOPED_TRACE(f.fileName);
        EXPECT_GE(f.seconds, 30.0);
        EXPECT_LE(f.seconds, 300.0);
        MidiFileInfo info;
        std::string error;
        ASSERT_TRUE(ParseMidiFile(f.bytes.data(), f.bytes.size(), info, error)) << error;
        EXPECT_GE(info.trackLastBeats.size(), 2u);
        EXPECT_EQ(info.division, 480);
    }
}

TEST_F(ShippedCarols, MelodyTrackHoldsTheWrittenTuneInEveryVerse) {
    namespace fs = std::filesystem;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(TG_CAROL_SOURCE_DIR)) {
        if (entry.path().extension() != ".abc")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        carols::AbcTune tune;
        std::string error;
        ASSERT_TRUE(carols::ParseAbc(text.str(), tune, error)) << error;
        for (const carols::AbcVersion& v : tune.versions) {
            const std::string name = Option(v, "file", "");
            SCOPED_TRACE(name);
            const int transpose = std::stoi(Option(v, "transpose", "0"));
            const int verses = std::stoi(Option(v, "verses", "1"));
            std::vector<int> want;
            for (int i = 0; i < verses; ++i)
                for (const carols::AbcNote& n : tune.notes)
                    want.push_back(n.key + transpose);
            const auto it =
                std::find_if(files_.begin(), files_.end(),
                             [&](const carols::CarolFile& f) { return f.fileName == name; });
            ASSERT_NE(it, files_.end());
            EXPECT_EQ(NoteOnKeys(it->bytes, 1), want);
            ++checked;
        }
    }
    EXPECT_GE(checked, 12);
}

TEST_F(ShippedCarols, OneRendersToSoundWithoutAnAudioDevice) {
    tgtest::TempDir dir;
    std::string error;
    const auto it = std::find_if(files_.begin(), files_.end(), [](const carols::CarolFile& f) {
        return f.fileName == "silent.mid";
    });
    ASSERT_NE(it, files_.end());
    ASSERT_TRUE(SaveFile(dir.File("silent.mid"), it->bytes, error)) << error;
    std::vector<float> stereo;
    ASSERT_TRUE(RenderMidiFile(dir.File("silent.mid"), kDefaultSoundFont, 20.0, stereo));
    ASSERT_GE(stereo.size() / 2, 20u * 44100u);
    double sum = 0.0;
    for (float v : stereo)
        sum += double(v) * v;
    const double rms = std::sqrt(sum / stereo.size());
    EXPECT_GT(rms, 0.01) << "the first 20 s of Silent Night are not silent";

    // The player takes the same file: measured, started, silently timed.
    CarolPlayer player([] {
        FluidMidiOptions options;
        options.audioOutput = false;
        return std::make_unique<FluidMidiService>(options);
    });
    ASSERT_TRUE(player.playMidi(dir.File("silent.mid").c_str()));
    EXPECT_GT(player.sequenceLength, 100.0);
    player.Release(true);
}

} // namespace
