// Carol playback on the main display: one tune after another from the resource directory, either
// always the chosen tune or a random one each time, polled every 30 seconds.
// All calls come from the view's thread; the MIDI service plays on its own threads.
#pragma once

#include "host/MidiService.h"
#include "host/ViewScene.h"
#include "world/Settings.h"

#include <functional>
#include <future>
#include <memory>
#include <string>

class CarolPlayer final : public ViewMusic {
  public:
    using ServiceFactory = std::function<std::unique_ptr<MidiService>()>;

    // FluidSynth with Debian's SoundFont, prepared on a worker thread when music is first
    // wanted, so that reading the SoundFont (over 100 ms) never holds up a frame.
    CarolPlayer();
    // The given service, made when the first tune starts: on a worker thread when
    // prepareInBackground, else within that frame.
    explicit CarolPlayer(ServiceFactory makeService, bool prepareInBackground = false);
    ~CarolPlayer() override;
    CarolPlayer(const CarolPlayer&) = delete;
    CarolPlayer& operator=(const CarolPlayer&) = delete;

    // The carol step, after each accepted frame with its step dt (seconds), outside the preview
    // and while PLAYMUSIC is set. Polls every 30 s and starts the next tune when one has ended;
    // clears settings.PLAYMUSIC (for the run only) when the tune cannot be played.
    void Step(double dt, SETTINGS& settings, const char* resPath) override;
    // Stops the player if musicOn, then releases player, sequence and the MIDI service.
    void Release(bool musicOn) override;

    // Loads path, measures it and starts it playing; false on any failure of the file or the
    // MIDI service (what was made stays until the next call or Release). Waits for a service
    // still being prepared.
    bool playMidi(const char* path);

    // Fields of the view's carol state; read by tests.
    std::unique_ptr<MidiSequence> sequence;
    double sequenceLength = 0.0; // beats: latest last event over the tracks plus 4
    std::unique_ptr<MidiPlayer> player;
    int CurrentTune = 0;
    float musicDelay = 0.0f; // seconds until the next poll

  private:
    enum class Service { kReady, kPending, kFailed };
    // Makes or collects the MIDI service; with wait false a service still being prepared
    // answers kPending.
    Service PrepareService(bool wait);
    // The tune to start now, or -1 when none can be played.
    int ChooseTune(const SETTINGS& settings, const char* resPath) const;

    std::string tuneFolder_; // where the tunes are: read by the default service factory
    ServiceFactory makeService_;
    bool background_ = false;
    std::future<std::unique_ptr<MidiService>> pending_;
    std::unique_ptr<MidiService> service_;
    int nextTune_ = -1; // drawn and waiting for the service to be ready; -1: none yet
};
