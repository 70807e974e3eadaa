// A small reader of Standard MIDI Files: the track structure and, per track, the time of its last
// event. The sequencer's own loader plays the file; this reader only measures and validates it.
#pragma once

#include <bitset>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// General MIDI's instrument on a channel (0 to 15) that no program change has reached: program 0
// of bank 0, or of the drum bank 128 on channel 10.  A bank select alone does not change it.
constexpr int kMidiDrumChannel = 9; // channel 10, counted from 0
constexpr int kMidiDrumBank = 128;
constexpr std::pair<int, int> DefaultPresetOf(int channel) {
    return {channel == kMidiDrumChannel ? kMidiDrumBank : 0, 0};
}

struct MidiFileInfo {
    int format = 0;   // 0, 1 or 2
    int division = 0; // ticks per beat (metrical time only)
    // Per MTrk chunk, in file order: time in beats of the last event before End-of-Track (note,
    // controller, sysex or meta event); none for a track that holds only its End-of-Track.
    std::vector<std::optional<double>> trackLastBeats;
    // The SoundFont presets (bank, program) the file plays, as a General MIDI synth picks them:
    // at each program change, bank 128 on channel 10 and the last bank select (controller 0)
    // elsewhere; and the default instrument (DefaultPresetOf) of each channel that plays before
    // its first program change.
    std::set<std::pair<int, int>> presets;
    // The keys its notes strike (velocity above 0): on the drum channel, and on the others.
    std::bitset<128> drumKeys, melodicKeys;
    // Per channel: notes sound on it, and the first of them comes before its first program
    // change (by tick, then track, then place in the track, as a player sends them), so that
    // a General MIDI synth plays it with the channel's default instrument.
    std::bitset<16> channelsWithNotes, channelsOnDefaultProgram;
};

constexpr size_t kMaxMidiFileSize = 16u << 20; // far above any song; keeps a bad file cheap

// Any time. Parses a whole file image. False with a specific message in error when the header is
// not "MThd", the division is SMPTE or 0, a chunk or event runs past its end, a status byte is
// missing or invalid, or fewer tracks are present than the header declares.
bool ParseMidiFile(const unsigned char* data, size_t size, MidiFileInfo& info, std::string& error);

// Any time. Reads the file at path (at most kMaxMidiFileSize bytes) into bytes and parses it.
// False with a message in error when it is missing, unreadable, too large or malformed.
bool ReadMidiFile(const std::string& path, std::vector<unsigned char>& bytes, MidiFileInfo& info,
                  std::string& error);
