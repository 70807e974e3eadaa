// Writes Standard MIDI Files (format 1, metrical time): the carol baker and the tests use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One track's events at absolute tick times; Encode sorts them and adds End-of-Track.
class MidiTrackWriter {
  public:
    void Note(uint32_t tick, uint32_t length, int channel, int key, int velocity);
    void Program(uint32_t tick, int channel, int program);
    void Control(uint32_t tick, int channel, int controller, int value);
    void Tempo(uint32_t tick, double beatsPerMinute);
    void Name(uint32_t tick, const std::string& text);
    // Any meta event other than End-of-Track.
    void Meta(uint32_t tick, int type, const std::vector<uint8_t>& data);
    // Puts End-of-Track at this tick, or at the last event if that is later.
    void EndAt(uint32_t tick) { end_ = tick; }

    // The MTrk chunk body: events in time order (at one tick: note-offs, meta, controllers and
    // programs, then note-ons), running status unused, End-of-Track last.
    std::vector<uint8_t> Encode() const;

  private:
    struct Event {
        uint32_t tick;
        int order;
        std::vector<uint8_t> bytes;
    };
    void Add(uint32_t tick, int order, std::vector<uint8_t> bytes);
    std::vector<Event> events_;
    uint32_t end_ = 0;
};

// A whole file: header with division ticks per beat, then one MTrk chunk per track.
std::vector<uint8_t> EncodeMidiFile(const std::vector<MidiTrackWriter>& tracks, int division);

// Writes bytes to path; false with a message in error when the file cannot be written.
bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
