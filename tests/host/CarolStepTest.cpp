// The carol step with a scripted MIDI service: which tune starts when, and how failures switch
// the music off. The scripted player's clock is driven by the frames the test steps.
#include "host/CarolPlayer.h"
#include "host/TuneTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <thread>
#include <vector>

namespace {

// The whole run as the test sees it: files opened, players made, time elapsed.
struct Script {
    double now = 0.0;                        // seconds of stepped frames
    double beatsPerSecond = 2.0;             // 120 beats per minute
    std::map<std::string, double> lastBeats; // file name -> latest last-event beat
    std::vector<std::string> opened;         // file names, in order
    std::vector<double> starts;              // time of each successful Start
    int stops = 0;
    int polls = 0;
    bool nanPosition = false;
};

std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

class FakeSequence final : public MidiSequence {
  public:
    explicit FakeSequence(std::vector<std::optional<double>> tracks) : tracks_(std::move(tracks)) {}
    int TrackCount() const override { return static_cast<int>(tracks_.size()); }
    std::optional<double> TrackLastEventBeats(int i) const override {
        return i >= 0 && i < TrackCount() ? tracks_[i] : std::nullopt;
    }

  private:
    std::vector<std::optional<double>> tracks_;
};

class FakePlayer final : public MidiPlayer {
  public:
    explicit FakePlayer(Script& s) : s_(s) {}
    bool Start() override {
        startedAt_ = s_.now;
        s_.starts.push_back(s_.now);
        return true;
    }
    void Stop() override { ++s_.stops; }
    double CurrentBeats() override {
        ++s_.polls;
        if (s_.nanPosition)
            return std::nan("");
        return (s_.now - startedAt_) * s_.beatsPerSecond;
    }

  private:
    Script& s_;
    double startedAt_ = 0.0;
};

class FakeService final : public MidiService {
  public:
    explicit FakeService(Script& s) : s_(s) {}
    std::unique_ptr<MidiSequence> LoadSequence(const char* path) override {
        const std::string name = BaseName(path);
        s_.opened.push_back(name);
        auto it = s_.lastBeats.find(name);
        if (it == s_.lastBeats.end())
            return nullptr;
        return std::make_unique<FakeSequence>(
            std::vector<std::optional<double>>{std::nullopt, it->second - 24.0, it->second});
    }
    std::unique_ptr<MidiPlayer> CreatePlayer(const MidiSequence&) override {
        return std::make_unique<FakePlayer>(s_);
    }

  private:
    Script& s_;
};

class CarolStep : public ::testing::Test {
  protected:
    CarolStep() : carols_([this] { return std::make_unique<FakeService>(script_); }) {
        settings_.PLAYMUSIC = true;
        std::strcpy(resPath_, (dir_.path() + "/").c_str());
    }

    // Ships a file (its content is the fake service's business) whose tune ends at lastBeat.
    void Ship(int tune, double lastBeat = 60.0) {
        dir_.Write(MusicFiles[tune], std::string("MThd"));
        script_.lastBeats[MusicFiles[tune]] = lastBeat;
    }

    // Steps frames of dt seconds for the given time, as the view would.
    void Run(double seconds, double dt = 1.0 / 35.0) {
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) {
            script_.now += dt;
            carols_.Step(dt, settings_, resPath_);
        }
    }

    tgtest::TempDir dir_;
    Script script_;
    CarolPlayer carols_;
    SETTINGS settings_;
    char resPath_[kDataPathSize] = {};
};

TEST(TuneTable, TitlesAndFilesAsTheMenuListsThem) {
    EXPECT_STREQ(TuneNames[0], "The First Noel");
    EXPECT_STREQ(MusicFiles[0], "1stnoel.mid");
    EXPECT_STREQ(TuneNames[13], "Deck The Halls");
    EXPECT_STREQ(MusicFiles[13], "deck.mid");
    EXPECT_STREQ(TuneNames[24], "Hark The Herald Angels Sing");
    EXPECT_STREQ(TuneNames[40], "Oh Come All Yet Faithful");
    EXPECT_STREQ(MusicFiles[27], "herecomessanta2.mid");
    EXPECT_STREQ(MusicFiles[57], "xmastree.mid");
    EXPECT_STREQ(TuneNames[kRandomTune], "Random Christmas Carol");
    for (int i = 0; i < kTuneCount; ++i) {
        EXPECT_GT(std::strlen(TuneNames[i]), 0u) << i;
        EXPECT_GT(std::strlen(MusicFiles[i]), 4u) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE(MusicFiles[i], MusicFiles[j]);
    }
}

TEST_F(CarolStep, FirstFrameStartsTheChosenTuneWithItsMeasuredLength) {
    settings_.SelectedTune = 13;
    Ship(13, 120.0);
    Run(1.0 / 35.0);
    ASSERT_EQ(script_.opened, std::vector<std::string>{"deck.mid"});
    EXPECT_EQ(carols_.CurrentTune, 13);
    EXPECT_DOUBLE_EQ(carols_.sequenceLength, 124.0);
    ASSERT_NE(carols_.player, nullptr);
    EXPECT_TRUE(settings_.PLAYMUSIC);
    EXPECT_FLOAT_EQ(carols_.musicDelay, 30.0f);
}

TEST_F(CarolStep, SameTuneAgainAtMostThirtySecondsAfterItEnds) {
    settings_.SelectedTune = 13;
    Ship(13, 96.0); // over after 100 beats = 50 s at 120 per minute
    Run(400.0);
    ASSERT_GE(script_.starts.size(), 4u);
    for (const std::string& f : script_.opened)
        EXPECT_EQ(f, "deck.mid");
    for (size_t i = 1; i < script_.starts.size(); ++i) {
        const double gap = script_.starts[i] - (script_.starts[i - 1] + 50.0);
        EXPECT_GT(gap, 0.0) << "restarted before the end";
        EXPECT_LE(gap, 30.0 + 1e-6) << "more than one poll after the end";
    }
    EXPECT_EQ(script_.stops, static_cast<int>(script_.starts.size()) - 1);
}

TEST_F(CarolStep, PollsOnlyEveryThirtySeconds) {
    settings_.SelectedTune = 13;
    Ship(13, 1000.0);
    Run(95.0);
    EXPECT_EQ(script_.polls, 3); // at 30, 60 and 90 s
    EXPECT_EQ(script_.starts.size(), 1u);
}

TEST_F(CarolStep, PositionThatCannotBeReadCountsAsPlaying) {
    settings_.SelectedTune = 13;
    Ship(13, 4.0);
    script_.nanPosition = true;
    Run(200.0);
    EXPECT_EQ(script_.starts.size(), 1u);
    EXPECT_NE(carols_.player, nullptr);
}

TEST_F(CarolStep, MissingChosenFileSwitchesMusicOffForTheRun) {
    settings_.SelectedTune = 0; // "1stnoel.mid" is not shipped
    Ship(13);
    Run(120.0);
    EXPECT_FALSE(settings_.PLAYMUSIC);
    EXPECT_EQ(script_.opened, std::vector<std::string>{"1stnoel.mid"});
    EXPECT_EQ(settings_.SelectedTune, 0) << "the choice itself is kept";
}

TEST_F(CarolStep, RandomDrawsOnlyAmongShippedFiles) {
    settings_.SelectedTune = kRandomTune;
    const int shipped[] = {3, 13, 46};
    for (int t : shipped)
        Ship(t, 4.0); // 4 s tunes: a new one at every poll
    std::srand(7);
    Run(30.0 * 60);
    ASSERT_GE(script_.opened.size(), 50u);
    std::map<std::string, int> seen;
    for (const std::string& f : script_.opened)
        ++seen[f];
    EXPECT_EQ(seen.size(), 3u);
    for (int t : shipped)
        EXPECT_GT(seen[MusicFiles[t]], 0) << MusicFiles[t];
    EXPECT_TRUE(settings_.PLAYMUSIC);
}

TEST_F(CarolStep, RandomNeverReachesTheRandomEntry) {
    settings_.SelectedTune = kRandomTune;
    for (int t = 0; t < kTuneCount; ++t)
        Ship(t, 4.0);
    std::srand(1);
    std::map<int, int> tunes;
    for (int i = 0; i < 2000; ++i) {
        carols_.player.reset();
        carols_.musicDelay = 0.0f;
        carols_.Step(0.03, settings_, resPath_);
        ASSERT_GE(carols_.CurrentTune, 0);
        ASSERT_LT(carols_.CurrentTune, kTuneCount);
        ++tunes[carols_.CurrentTune];
    }
    EXPECT_EQ(tunes.size(), static_cast<size_t>(kTuneCount)) << "every tune can come up";
    EXPECT_TRUE(settings_.PLAYMUSIC);
}

TEST_F(CarolStep, RandomWithNothingShippedSwitchesMusicOff) {
    settings_.SelectedTune = kRandomTune;
    Run(1.0);
    EXPECT_FALSE(settings_.PLAYMUSIC);
    EXPECT_TRUE(script_.opened.empty());
}

TEST_F(CarolStep, ChoiceOutsideTheMenuMeansRandom) {
    Ship(46, 4.0);
    for (int selected : {-1, 59, 1000, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(selected);
        settings_.SelectedTune = selected;
        settings_.PLAYMUSIC = true;
        carols_.player.reset();
        carols_.musicDelay = 0.0f;
        script_.opened.clear();
        carols_.Step(0.03, settings_, resPath_);
        EXPECT_TRUE(settings_.PLAYMUSIC);
        EXPECT_EQ(carols_.CurrentTune, 46);
        EXPECT_EQ(script_.opened, std::vector<std::string>{"silent.mid"});
    }
}

// Carols whose service is prepared on a worker thread and is ready once ready is released.
CarolPlayer GatedCarols(Script& script, std::shared_future<void> ready) {
    return CarolPlayer(
        [&script, ready] {
            ready.wait();
            return std::make_unique<FakeService>(script);
        },
        true);
}

// The SoundFont loads on a worker thread: frames go on, and the tune starts on the first frame
// after it is ready.
TEST(CarolStepBackground, FramesGoOnWhileTheServiceIsPrepared) {
    tgtest::TempDir dir;
    Script script;
    dir.Write("deck.mid", std::string("MThd"));
    script.lastBeats["deck.mid"] = 60.0;
    std::promise<void> release;
    std::shared_future<void> ready = release.get_future().share();
    CarolPlayer carols = GatedCarols(script, ready);
    SETTINGS settings;
    settings.PLAYMUSIC = true;
    settings.SelectedTune = 13;
    char resPath[kDataPathSize] = {};
    std::strcpy(resPath, (dir.path() + "/").c_str());
    for (int i = 0; i < 5; ++i)
        carols.Step(1.0 / 35.0, settings, resPath); // returns at once though the service waits
    EXPECT_EQ(carols.player, nullptr);
    EXPECT_TRUE(settings.PLAYMUSIC);
    release.set_value();
    for (int i = 0; i < 2000 && !carols.player; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        carols.Step(1.0 / 35.0, settings, resPath);
    }
    ASSERT_NE(carols.player, nullptr);
    EXPECT_EQ(script.opened, std::vector<std::string>{"deck.mid"});
    carols.Release(true);
}

// The world draws from the same random generator as the carols: a random tune is drawn on the
// first frame, so the frames the SoundFont takes to load change neither the film nor the carol
// of a seed.
TEST(CarolStepBackground, RandomTuneIsDrawnOnTheFirstFrameWhateverTheServiceTakes) {
    tgtest::TempDir dir;
    Script script;
    const int shipped[] = {3, 13, 46}; // the draw is among these, in this order
    for (int t : shipped) {
        dir.Write(MusicFiles[t], std::string("MThd"));
        script.lastBeats[MusicFiles[t]] = 60.0;
    }
    char resPath[kDataPathSize] = {};
    std::strcpy(resPath, (dir.path() + "/").c_str());
    std::srand(11);
    std::vector<int> sequence; // the generator's draws for this seed
    for (int i = 0; i < 64; ++i)
        sequence.push_back(std::rand());

    for (int framesBeforeReady : {0, 3, 20}) {
        SCOPED_TRACE(framesBeforeReady);
        std::promise<void> release;
        std::shared_future<void> ready = release.get_future().share();
        CarolPlayer carols = GatedCarols(script, ready);
        SETTINGS settings;
        settings.PLAYMUSIC = true;
        settings.SelectedTune = kRandomTune;
        std::srand(11);
        carols.Step(1.0 / 35.0, settings, resPath); // the carol's draw: the first of the seed
        size_t next = 1;
        for (int i = 0; i < framesBeforeReady; ++i) {
            EXPECT_EQ(std::rand(), sequence[next++]) << "a frame of the world";
            carols.Step(1.0 / 35.0, settings, resPath);
        }
        release.set_value();
        for (int i = 0; i < 2000 && !carols.player; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            carols.Step(1.0 / 35.0, settings, resPath);
        }
        ASSERT_NE(carols.player, nullptr);
        EXPECT_EQ(std::rand(), sequence[next]) << "the wait drew nothing";
        EXPECT_EQ(carols.CurrentTune, shipped[sequence[0] % 3]);
        carols.Release(true);
    }
}

TEST(CarolStepBackground, ReleaseWhilePreparingWaitsAndDrops) {
    Script script;
    std::promise<void> release;
    std::shared_future<void> ready = release.get_future().share();
    CarolPlayer carols = GatedCarols(script, ready);
    SETTINGS settings;
    settings.PLAYMUSIC = true;
    settings.SelectedTune = 13;
    carols.Step(0.03, settings, "/nonexistent/");
    std::thread unblock([&] { release.set_value(); });
    carols.Release(true);
    unblock.join();
    EXPECT_EQ(carols.player, nullptr);
}

TEST_F(CarolStep, ReleaseStopsOnlyWhenMusicIsOn) {
    settings_.SelectedTune = 13;
    Ship(13);
    Run(0.1);
    ASSERT_NE(carols_.player, nullptr);
    carols_.Release(true);
    EXPECT_EQ(script_.stops, 1);
    EXPECT_EQ(carols_.player, nullptr);
    EXPECT_EQ(carols_.sequence, nullptr);
    Run(30.0); // the next poll after a restart of the animation starts a tune again
    ASSERT_NE(carols_.player, nullptr);
    carols_.Release(false);
    EXPECT_EQ(script_.stops, 1);
    EXPECT_EQ(carols_.player, nullptr);
}

} // namespace
