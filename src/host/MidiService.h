// The platform's MIDI sequencing as carol playback uses it: a sequence loaded from a Standard
// MIDI File and a player that plays it. FluidMidi.h implements it on FluidSynth; tests drive the
// carol step with a scripted one. All calls come from the main thread; players run on their own.
#pragma once

#include <memory>
#include <optional>

class MidiSequence {
  public:
    virtual ~MidiSequence() = default;
    virtual int TrackCount() const = 0;
    // Time in beats of the track's last event before its End-of-Track; none for an empty track
    // or an index outside 0..TrackCount()-1.
    virtual std::optional<double> TrackLastEventBeats(int track) const = 0;
};

class MidiPlayer {
  public:
    virtual ~MidiPlayer() = default;
    // Once. True when playback started.
    virtual bool Start() = 0;
    // Any time; silences what is sounding. Repeated calls are harmless.
    virtual void Stop() = 0;
    // Any time after Start: the playing position in beats. Like a sequencer's clock it keeps
    // running after the last event, at the tune's last tempo. NaN when it cannot be read.
    virtual double CurrentBeats() = 0;
};

class MidiService {
  public:
    virtual ~MidiService() = default;
    // Loads and checks a file; null when it is missing, unreadable or malformed.
    virtual std::unique_ptr<MidiSequence> LoadSequence(const char* path) = 0;
    // A new player with the sequence attached (the player keeps its own copy); null on failure.
    virtual std::unique_ptr<MidiPlayer> CreatePlayer(const MidiSequence& sequence) = 0;
};
