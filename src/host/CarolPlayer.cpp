#include "host/CarolPlayer.h"

#include "host/FluidMidi.h"
#include "host/TuneTable.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace {

constexpr float kPollSeconds = 30.0f;
constexpr double kTailBeats = 4.0; // a tune counts as over 4 beats after its last event

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

CarolPlayer::CarolPlayer()
    : CarolPlayer(
          [this] {
              // Only the instruments the installed carols play are read from the SoundFont.
              FluidMidiOptions options;
              options.tuneFolder = tuneFolder_;
              return std::make_unique<FluidMidiService>(options);
          },
          true) {}

CarolPlayer::CarolPlayer(ServiceFactory makeService, bool prepareInBackground)
    : makeService_(std::move(makeService)), background_(prepareInBackground) {}

CarolPlayer::Service CarolPlayer::PrepareService(bool wait) {
    if (service_)
        return Service::kReady;
    if (!makeService_)
        return Service::kFailed;
    if (!pending_.valid()) {
        if (background_) {
            try {
                pending_ = std::async(std::launch::async, makeService_);
            } catch (const std::system_error&) {
                background_ = false; // no thread to spare: prepare it here
            }
        }
        if (!pending_.valid()) {
            service_ = makeService_();
            return service_ ? Service::kReady : Service::kFailed;
        }
    }
    if (!wait && pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return Service::kPending;
    service_ = pending_.get();
    return service_ ? Service::kReady : Service::kFailed;
}

CarolPlayer::~CarolPlayer() {
    Release(false);
}

bool CarolPlayer::playMidi(const char* path) {
    sequence.reset();
    if (!service_ && !pending_.valid() && tuneFolder_.empty() && path != nullptr) {
        const std::string file = path;
        const size_t slash = file.find_last_of('/');
        tuneFolder_ = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    }
    if (PrepareService(true) != Service::kReady)
        return false;
    sequence = service_->LoadSequence(path);
    if (!sequence)
        return false;
    sequenceLength = 0.0;
    for (int i = 0; i < sequence->TrackCount(); ++i) {
        const std::optional<double> last = sequence->TrackLastEventBeats(i);
        if (last && *last + kTailBeats > sequenceLength)
            sequenceLength = *last + kTailBeats;
    }
    player = service_->CreatePlayer(*sequence);
    if (!player)
        return false;
    return player->Start();
}

int CarolPlayer::ChooseTune(const SETTINGS& settings, const char* resPath) const {
    const std::string dir = resPath != nullptr ? resPath : "";
    int selected = settings.SelectedTune;
    // Only an edited preference store holds anything else; such a value asks for any carol.
    if (selected < 0 || selected > kRandomTune)
        selected = kRandomTune;
    if (selected != kRandomTune)
        return selected; // a missing file fails in playMidi and switches music off
    // Drawing a tune whose file is absent would silence the music for the whole run, so the
    // draw is among the files that are there.
    std::vector<int> present;
    for (int i = 0; i < kTuneCount; ++i)
        if (IsFile(dir + MusicFiles[i]))
            present.push_back(i);
    if (present.empty())
        return -1;
    return present[static_cast<size_t>(std::rand()) % present.size()];
}

void CarolPlayer::Step(double dt, SETTINGS& settings, const char* resPath) {
    if (!settings.PLAYMUSIC)
        return; // switched off for the run: no file is tried again
    musicDelay = static_cast<float>(static_cast<double>(musicDelay) - dt);
    if (!(musicDelay < 0.0f))
        return;
    musicDelay = kPollSeconds;
    if (player) {
        const double t = player->CurrentBeats();
        // NaN and infinity fail this test: a position that cannot be read counts as playing.
        if (t > sequenceLength && t < std::numeric_limits<double>::max()) {
            player->Stop();
            player.reset();
        }
        if (player)
            return;
    }
    if (!service_ && !pending_.valid())
        tuneFolder_ = resPath != nullptr ? resPath : "";
    // The tune is drawn before any wait for the SoundFont: the world draws from the same random
    // generator, and a draw made whenever the worker thread happens to finish would give the
    // same seed another carol, and another film, from one run to the next.
    if (nextTune_ < 0) {
        nextTune_ = ChooseTune(settings, resPath);
        if (nextTune_ < 0) {
            settings.PLAYMUSIC = false;
            return;
        }
    }
    if (PrepareService(false) == Service::kPending) {
        musicDelay = 0.0f; // the SoundFont is still loading: look again next frame
        return;
    }
    const int tune = nextTune_;
    nextTune_ = -1;
    CurrentTune = tune;
    const std::string path = std::string(resPath != nullptr ? resPath : "") + MusicFiles[tune];
    if (!playMidi(path.c_str()))
        settings.PLAYMUSIC = false;
}

void CarolPlayer::Release(bool musicOn) {
    if (musicOn && player)
        player->Stop();
    player.reset();
    sequence.reset();
    nextTune_ = -1;
    if (pending_.valid())
        service_ = pending_.get(); // a service being prepared is finished, then dropped
    service_.reset();
}
