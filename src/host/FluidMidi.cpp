#include "host/FluidMidi.h"

#include "host/MidiFile.h"
#include "host/SoundFontSubset.h"
#include "host/SynthAhead.h"
#include "sound/ServerLatency.h"

#include "host/FluidLibrary.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

constexpr double kSampleRate = 44100.0;
constexpr int kBlockFrames = 512; // silent clock step: about 12 ms

// Only made once the library is open: a pointer that is not null came from it.
const FluidLibrary& F() {
    return *Fluid();
}

struct FluidDelete {
    void operator()(fluid_settings_t* p) const { F().delete_fluid_settings(p); }
    void operator()(fluid_synth_t* p) const { F().delete_fluid_synth(p); }
    void operator()(fluid_audio_driver_t* p) const { F().delete_fluid_audio_driver(p); }
    void operator()(fluid_player_t* p) const { F().delete_fluid_player(p); }
};
using SettingsPtr = std::unique_ptr<fluid_settings_t, FluidDelete>;
using SynthPtr = std::unique_ptr<fluid_synth_t, FluidDelete>;
using DriverPtr = std::unique_ptr<fluid_audio_driver_t, FluidDelete>;
using PlayerPtr = std::unique_ptr<fluid_player_t, FluidDelete>;

// The screensaver keeps no run-time log: FluidSynth's own messages are dropped.
void Quiet(int, const char*, void*) {}
void SilenceFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            F().fluid_set_log_function(level, Quiet, nullptr);
    });
}

// Null when FluidSynth cannot be loaded; the reason is said once.
SettingsPtr MakeSettings() {
    std::string error;
    if (!Fluid(&error)) {
        static std::once_flag said;
        std::call_once(said, [&error] {
            std::fprintf(stderr, "tinselgrove: the carols stay silent: %s\n", error.c_str());
        });
        return nullptr;
    }
    SilenceFluidLog();
    SettingsPtr s(F().new_fluid_settings());
    if (!s)
        return s;
    F().fluid_settings_setnum(s.get(), "synth.sample-rate", kSampleRate);
    F().fluid_settings_setnum(s.get(), "synth.gain", 0.7);
    // Samples load per instrument when a tune selects it (and go when no channel plays it any
    // more): the first frame is not held up by reading the whole SoundFont, and memory holds
    // only the instruments of the tune playing.
    F().fluid_settings_setint(s.get(), "synth.dynamic-sample-loading", 1);
    // A reset would give every channel the piano and channel 10 the drum kit, whose samples
    // (tens of megabytes) no carol plays: each tune selects its own instruments instead, and
    // CreatePlayer resets the controllers.
    F().fluid_settings_setint(s.get(), "player.reset-synth", 0);
    // Carols do not mind latency but must never run dry while the scene keeps every core busy:
    // the synth renders 93 ms at a time, and ALSA holds four such periods. (The queue at a
    // PulseAudio server is set where the driver opens, see ServerLatency.h.)
    F().fluid_settings_setint(s.get(), "audio.period-size", 4096);
    F().fluid_settings_setint(s.get(), "audio.periods", 4);
    return s;
}

// FluidSynth must not create or delete a player while the synth renders, so every render and
// every player's birth and death take this lock. Renders are short (a block of samples).
struct Renderer {
    fluid_synth_t* synth = nullptr;
    std::mutex lock;

    // Fills two channels of len frames, the effects mixed in as FluidSynth's own drivers do.
    int Process(int len, int nout, float* out[]) {
        if (nout < 2)
            return FLUID_FAILED;
        float* fx[4] = {out[0], out[1], out[0], out[1]};
        std::lock_guard<std::mutex> hold(lock);
        return F().fluid_synth_process(synth, len, 4, fx, 2, out);
    }
};

int PullAhead(void* data, int len, int, float*[], int nout, float* out[]) {
    if (nout < 2)
        return FLUID_FAILED;
    static_cast<SynthAhead*>(data)->Pull(len, out[0], out[1]);
    return FLUID_OK;
}

// Steps the synth in real time into a discarded buffer, so that players advance when no audio
// device exists.
class SilentClock {
  public:
    explicit SilentClock(Renderer& renderer) : thread_([this, &renderer] { Run(renderer); }) {}
    ~SilentClock() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

  private:
    void Run(Renderer& renderer) {
        std::vector<float> left(kBlockFrames), right(kBlockFrames);
        float* out[2] = {left.data(), right.data()};
        const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kBlockFrames / kSampleRate));
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            lock.unlock();
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            renderer.Process(kBlockFrames, 2, out);
            lock.lock();
            next += step;
            wake_.wait_until(lock, next, [this] { return stop_; });
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_; // last: starts once the members above exist
};

class FluidSequence final : public MidiSequence {
  public:
    std::vector<unsigned char> bytes;
    MidiFileInfo info;

    int TrackCount() const override { return static_cast<int>(info.trackLastBeats.size()); }
    std::optional<double> TrackLastEventBeats(int track) const override {
        if (track < 0 || track >= TrackCount())
            return std::nullopt;
        return info.trackLastBeats[static_cast<size_t>(track)];
    }
};

// Subset views FluidSynth may open, by the name given to sfload. FluidSynth's file callbacks
// carry no data of their own, and it opens the file again each time an instrument's samples
// load, so the views stay registered while their synth lives.
class SubsetRegistry {
  public:
    std::string Add(std::shared_ptr<const SoundFontSubsetImage> image) {
        std::lock_guard<std::mutex> hold(lock_);
        const std::string name = image->path + "#subset-" + std::to_string(++next_);
        images_[name] = std::move(image);
        return name;
    }
    void Remove(const std::string& name) {
        std::lock_guard<std::mutex> hold(lock_);
        images_.erase(name);
    }
    std::shared_ptr<const SoundFontSubsetImage> Find(const char* name) {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = images_.find(name ? name : "");
        return it == images_.end() ? nullptr : it->second;
    }

  private:
    std::mutex lock_;
    std::map<std::string, std::shared_ptr<const SoundFontSubsetImage>> images_;
    int next_ = 0;
};

SubsetRegistry& Subsets() {
    static SubsetRegistry registry;
    return registry;
}

// FluidSynth's file callbacks over a subset view; any other name is left to the next loader.
void* OpenSubset(const char* name) {
    auto image = Subsets().Find(name);
    if (!image)
        return nullptr;
    auto reader = std::make_unique<SoundFontSubsetReader>(std::move(image));
    return reader->IsOpen() ? reader.release() : nullptr;
}
int ReadSubset(void* buffer, fluid_long_long_t count, void* handle) {
    return count >= 0 && static_cast<SoundFontSubsetReader*>(handle)->Read(
                             buffer, static_cast<uint64_t>(count))
               ? FLUID_OK
               : FLUID_FAILED;
}
int SeekSubset(void* handle, fluid_long_long_t offset, int origin) {
    return static_cast<SoundFontSubsetReader*>(handle)->Seek(offset, origin) ? FLUID_OK
                                                                             : FLUID_FAILED;
}
fluid_long_long_t TellSubset(void* handle) {
    return static_cast<fluid_long_long_t>(static_cast<SoundFontSubsetReader*>(handle)->Tell());
}
int CloseSubset(void* handle) {
    delete static_cast<SoundFontSubsetReader*>(handle);
    return FLUID_OK;
}

// Keeps a subset view registered for as long as it lives.
struct RegisteredSubset {
    std::string name;
    RegisteredSubset() = default;
    RegisteredSubset(const RegisteredSubset&) = delete;
    RegisteredSubset& operator=(const RegisteredSubset&) = delete;
    ~RegisteredSubset() {
        if (!name.empty())
            Subsets().Remove(name);
    }
};

// The presets the MIDI files of a folder play, with the keys each may strike; empty when it
// holds none that can be read.  A preset takes every key its tune strikes on the channels of
// its kind (drum or melodic), whichever channel it plays on: a tune's programs need not be
// followed note by note for that to hold.
SoundFontPresetKeys PresetsOfTunes(const std::string& folder) {
    SoundFontPresetKeys presets;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return presets;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.size() < 5)
            continue;
        std::string extension = name.substr(name.size() - 4);
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".mid")
            continue;
        std::vector<unsigned char> bytes;
        MidiFileInfo info;
        std::string error;
        if (!ReadMidiFile(folder + "/" + name, bytes, info, error))
            continue;
        for (const auto& preset : info.presets) {
            const bool drums = preset.first == kMidiDrumBank;
            const std::bitset<128>& keys = drums ? info.drumKeys : info.melodicKeys;
            presets[preset] |= keys;
            // Where a font lacks a bank, the synth falls back to bank 0's program (the
            // standard kit for drums): keep those too.
            presets[drums ? DefaultPresetOf(kMidiDrumChannel) : std::pair(0, preset.second)] |=
                keys;
        }
    }
    return presets;
}

} // namespace

constexpr int kResetAllControllers = 121; // MIDI control change number

// Members go in reverse on destruction: clock and driver stop before the synth is deleted.
struct FluidMidiService::Impl {
    RegisteredSubset subset; // first: unregistered once the synth is gone
    SettingsPtr settings;
    SynthPtr synth;
    Renderer renderer;
    std::unique_ptr<SynthAhead> ahead; // feeds the driver; made and dropped with it
    DriverPtr driver;
    std::unique_ptr<SilentClock> silentClock;
    int fontId = FLUID_FAILED; // the SoundFont (or its view) the tunes play from
    bool ready = false;
};

namespace {

class FluidPlayer final : public MidiPlayer {
  public:
    FluidPlayer(std::shared_ptr<FluidMidiService::Impl> service, PlayerPtr player, int division)
        : service_(std::move(service)), player_(std::move(player)), division_(division) {}
    ~FluidPlayer() override {
        Stop();
        std::lock_guard<std::mutex> hold(service_->renderer.lock);
        player_.reset();
    }

    bool Start() override { return F().fluid_player_play(player_.get()) == FLUID_OK; }

    void Stop() override {
        if (stopped_)
            return;
        stopped_ = true;
        F().fluid_player_stop(player_.get());
        F().fluid_synth_all_sounds_off(service_->synth.get(), -1);
        if (service_->ahead)
            service_->ahead->Flush(); // what was rendered ahead is of the stopped tune
    }

    double CurrentBeats() override {
        const int tick = F().fluid_player_get_current_tick(player_.get());
        if (tick < 0)
            return std::numeric_limits<double>::quiet_NaN();
        const double beats = static_cast<double>(tick) / division_;
        if (F().fluid_player_get_status(player_.get()) != FLUID_PLAYER_DONE)
            return beats;
        // FluidSynth's player stops counting at the file's end; a sequencer's clock runs on.
        const auto now = std::chrono::steady_clock::now();
        if (!doneAt_) {
            doneAt_ = now;
            doneBeats_ = beats;
            const int bpm = F().fluid_player_get_bpm(player_.get());
            beatsPerSecond_ = bpm > 0 ? bpm / 60.0 : 2.0;
        }
        return doneBeats_ + std::chrono::duration<double>(now - *doneAt_).count() * beatsPerSecond_;
    }

  private:
    std::shared_ptr<FluidMidiService::Impl> service_; // keeps the synth alive while playing
    PlayerPtr player_;
    int division_;
    bool stopped_ = false;
    std::optional<std::chrono::steady_clock::time_point> doneAt_;
    double doneBeats_ = 0.0;
    double beatsPerSecond_ = 2.0;
};

} // namespace

namespace {

// Loads the view of the SoundFont that holds the presets of the tunes in tuneFolder only, and
// gives its font id; FLUID_FAILED when there is none to make (no folder, no tunes, a font that
// is not a plain SoundFont 2 file) or it cannot be loaded.
int LoadSubset(fluid_synth_t* synth, fluid_settings_t* settings, const std::string& soundFont,
               const std::string& tuneFolder, int resetPresets, RegisteredSubset& subset) {
    if (tuneFolder.empty())
        return FLUID_FAILED;
    const SoundFontPresetKeys keys = PresetsOfTunes(tuneFolder);
    SoundFontPresets presets;
    for (const auto& entry : keys)
        presets.insert(entry.first);
    std::string error;
    auto image = presets.empty() ? nullptr : MakeSoundFontSubset(soundFont, presets, error, &keys);
    if (!image || image->presetCount == 0)
        return FLUID_FAILED;
    fluid_sfloader_t* loader = F().new_fluid_defsfloader(settings);
    if (!loader)
        return FLUID_FAILED;
    F().fluid_sfloader_set_callbacks(loader, OpenSubset, ReadSubset, SeekSubset, TellSubset,
                                     CloseSubset);
    F().fluid_synth_add_sfloader(synth, loader); // the synth owns it from here
    subset.name = Subsets().Add(std::move(image));
    return F().fluid_synth_sfload(synth, subset.name.c_str(), resetPresets);
}

} // namespace

FluidMidiService::FluidMidiService(const FluidMidiOptions& options)
    : impl_(std::make_shared<Impl>()) {
    Impl& m = *impl_;
    m.settings = MakeSettings();
    if (!m.settings)
        return;
    // Played, the carols sit clearly above the scene's effects (3 dB over an offline render),
    // with room left before clipping.
    F().fluid_settings_setnum(m.settings.get(), "synth.gain", 1.0);
    m.synth.reset(F().new_fluid_synth(m.settings.get()));
    // No default instruments on the channels (see MakeSettings): nothing is loaded yet.
    if (!m.synth)
        return;
    m.fontId = LoadSubset(m.synth.get(), m.settings.get(), options.soundFont, options.tuneFolder, 0,
                          m.subset);
    if (m.fontId == FLUID_FAILED)
        m.fontId = F().fluid_synth_sfload(m.synth.get(), options.soundFont.c_str(), 0);
    if (m.fontId == FLUID_FAILED)
        return;
    m.renderer.synth = m.synth.get();
    if (options.audioOutput) {
        // PulseAudio also serves PipeWire desktops. JACK is left out on purpose: it could start
        // a sound server of its own.
        for (const char* name : {"pulseaudio", "alsa"}) {
            // Without sound devices ALSA only fills standard error with complaints.
            if (std::strcmp(name, "alsa") == 0 && access("/dev/snd", F_OK) != 0)
                continue;
            F().fluid_settings_setstr(m.settings.get(), "audio.driver", name);
            // The driver's thread only copies what the ahead thread rendered.
            m.ahead = std::make_unique<SynthAhead>(
                [&renderer = m.renderer](int frames, float* left, float* right) {
                    float* out[2] = {left, right};
                    renderer.Process(frames, 2, out);
                },
                kSampleRate);
            const ScopedServerLatency deepQueue(kCarolLatencyMs);
            m.driver.reset(F().new_fluid_audio_driver2(m.settings.get(), PullAhead, m.ahead.get()));
            if (m.driver)
                break;
            m.ahead.reset();
        }
    }
    if (!m.driver)
        m.silentClock = std::make_unique<SilentClock>(m.renderer);
    m.ready = true;
}

FluidMidiService::~FluidMidiService() = default;

bool FluidMidiService::Ready() const {
    return impl_->ready;
}
bool FluidMidiService::HasAudioDevice() const {
    return impl_->driver != nullptr;
}

std::unique_ptr<MidiSequence> FluidMidiService::LoadSequence(const char* path) {
    if (path == nullptr)
        return nullptr;
    auto seq = std::make_unique<FluidSequence>();
    std::string error;
    if (!ReadMidiFile(path, seq->bytes, seq->info, error))
        return nullptr;
    return seq;
}

void PrepareChannels(fluid_synth_t* synth, int fontId, const MidiFileInfo& info) {
    const int channels = std::min(F().fluid_synth_count_midi_channels(synth), 16);
    for (int channel = 0; channel < channels; ++channel) {
        const bool chosen = F().fluid_synth_get_channel_preset(synth, channel) != nullptr;
        if (!info.channelsWithNotes[channel]) {
            if (chosen)
                F().fluid_synth_unset_program(synth, channel);
            continue;
        }
        // A channel that changes its program before it plays is left to that change.
        if (!info.channelsOnDefaultProgram[channel])
            continue;
        // Choosing the instrument a channel already has would reload its samples.
        const auto [bank, program] = DefaultPresetOf(channel);
        int fontNow = 0, bankNow = 0, programNow = 0;
        F().fluid_synth_get_program(synth, channel, &fontNow, &bankNow, &programNow);
        if (!chosen || fontNow != fontId || bankNow != bank || programNow != program)
            F().fluid_synth_program_select(synth, channel, fontId, bank, program);
    }
}

std::unique_ptr<MidiPlayer> FluidMidiService::CreatePlayer(const MidiSequence& sequence) {
    const auto* seq = dynamic_cast<const FluidSequence*>(&sequence);
    if (!impl_->ready || seq == nullptr)
        return nullptr;
    std::unique_lock<std::mutex> hold(impl_->renderer.lock);
    // What the last tune left on the channels (bends, modulation) must not colour this one;
    // its own controller and program events at the start set the rest.
    for (int channel = 0; channel < F().fluid_synth_count_midi_channels(impl_->synth.get());
         ++channel)
        F().fluid_synth_cc(impl_->synth.get(), channel, kResetAllControllers, 0);
    PrepareChannels(impl_->synth.get(), impl_->fontId, seq->info);
    PlayerPtr player(F().new_fluid_player(impl_->synth.get()));
    if (!player ||
        F().fluid_player_add_mem(player.get(), seq->bytes.data(), seq->bytes.size()) != FLUID_OK)
        return nullptr; // the lock is still held while a failed player is deleted
    hold.unlock();
    return std::make_unique<FluidPlayer>(impl_, std::move(player), seq->info.division);
}

bool RenderMidiFile(const std::string& midiPath, const std::string& soundFont, double maxSeconds,
                    std::vector<float>& stereo, const std::string& tuneFolder) {
    std::vector<unsigned char> bytes;
    MidiFileInfo info;
    std::string error;
    if (!ReadMidiFile(midiPath, bytes, info, error))
        return false;
    SettingsPtr settings = MakeSettings();
    if (!settings)
        return false;
    // Everything up front: an offline render should not depend on load timing.
    F().fluid_settings_setint(settings.get(), "synth.dynamic-sample-loading", 0);
    RegisteredSubset subset; // before the synth: it must outlive it
    SynthPtr synth(F().new_fluid_synth(settings.get()));
    if (!synth || (LoadSubset(synth.get(), settings.get(), soundFont, tuneFolder, 1, subset) ==
                       FLUID_FAILED &&
                   F().fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED))
        return false;
    PlayerPtr player(F().new_fluid_player(synth.get()));
    if (!player || F().fluid_player_add_mem(player.get(), bytes.data(), bytes.size()) != FLUID_OK ||
        F().fluid_player_play(player.get()) != FLUID_OK)
        return false;
    const size_t maxFrames = static_cast<size_t>(std::max(0.0, maxSeconds) * kSampleRate);
    std::vector<float> block(2 * kBlockFrames);
    stereo.clear();
    while (stereo.size() / 2 < maxFrames &&
           F().fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING) {
        F().fluid_synth_write_float(synth.get(), kBlockFrames, block.data(), 0, 2, block.data(), 1,
                                    2);
        stereo.insert(stereo.end(), block.begin(), block.end());
    }
    return true;
}
