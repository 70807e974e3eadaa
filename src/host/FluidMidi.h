// MIDI sequencing on FluidSynth with a General MIDI SoundFont. Plays through the desktop's audio
// (PulseAudio, which also serves PipeWire desktops, then ALSA); with no audio device the synth is
// still clocked in real time into a discarded buffer, so a tune plays silently and ends on time.
#pragma once

#include "host/MidiService.h"

#include <memory>
#include <string>
#include <vector>

// Debian's General MIDI SoundFont (fluid-soundfont-gm installs it through the alternatives).
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

struct FluidMidiOptions {
    std::string soundFont = kDefaultSoundFont;
    bool audioOutput = true; // false: never open an audio device (tests, headless runs)
    // When set, the synth sees only the SoundFont's presets that the MIDI files in this folder
    // play (the whole font when none of them is found there): the font's other presets would
    // hold about 11 MB of memory for nothing.
    std::string tuneFolder;
};

class FluidMidiService final : public MidiService {
  public:
    // Creates the synth and loads the SoundFont (samples load lazily, per instrument used).
    // Never throws; a service whose synth or SoundFont failed makes no players.
    explicit FluidMidiService(const FluidMidiOptions& options = {});
    ~FluidMidiService() override;
    FluidMidiService(const FluidMidiService&) = delete;
    FluidMidiService& operator=(const FluidMidiService&) = delete;

    // True when the SoundFont is loaded and players can be made.
    bool Ready() const;
    // True when sound goes to an audio device rather than the silent clock.
    bool HasAudioDevice() const;

    std::unique_ptr<MidiSequence> LoadSequence(const char* path) override;
    std::unique_ptr<MidiPlayer> CreatePlayer(const MidiSequence& sequence) override;

    struct Impl;

  private:
    std::shared_ptr<Impl> impl_; // shared with the players, which must not outlive the synth
};

struct MidiFileInfo;
struct _fluid_synth_t;

// Before a tune starts, while the synth does not render: a channel the tune never plays is left
// with no instrument, so that an earlier tune's does not keep its samples loaded, and a channel
// it plays before any program change of its own gets General MIDI's default instrument from
// the font fontId rather than whatever an earlier tune chose.
void PrepareChannels(_fluid_synth_t* synth, int fontId, const MidiFileInfo& info);

// Any time, no audio device needed. Renders a MIDI file with the SoundFont as fast as the CPU
// allows into interleaved stereo floats at 44100 Hz, until the tune ends or maxSeconds pass.
// False when the SoundFont or the file cannot be loaded. With a tuneFolder, only the presets its
// MIDI files play are read from the SoundFont (see FluidMidiOptions).
bool RenderMidiFile(const std::string& midiPath, const std::string& soundFont, double maxSeconds,
                    std::vector<float>& stereo, const std::string& tuneFolder = {});
