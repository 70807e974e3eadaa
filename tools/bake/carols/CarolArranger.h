// Turns a melody with chord symbols into a small arrangement for General MIDI instruments: the
// melody, a sustained pad of the chords, a bass and, for variety, broken chords on a bell-like
// instrument. One "%%tg-version" line of the tune chooses file, instruments, verses, tempo, key.
#pragma once

#include "AbcTune.h"

#include <cstdint>
#include <string>
#include <vector>

namespace carols {

struct CarolFile {
    std::string fileName;       // as the tune table names it
    std::vector<uint8_t> bytes; // a Standard MIDI File
    double seconds = 0.0;       // from the start to the end of the last note
};

// Version options: file=NAME (required); melody=P[,P...] (GM program per verse, cycled);
// pad=P|none; bass=P|none; arp=P|none; arpfrom=V (first verse with broken chords);
// verses=N; tempo=BPM (quarter notes); transpose=SEMITONES; gain=DB (-12 to +6, through the
// key velocities, to match the loudness of other files).
// False with a message in error for an unknown option or a value out of range.
bool ArrangeCarol(const AbcTune& tune, const AbcVersion& version, CarolFile& out,
                  std::string& error);

// One tune of a medley with the options of its part (as for a version, without file=).
struct MedleyPart {
    const AbcTune* tune = nullptr;
    AbcVersion options;
};

// The parts one after another, a bar apart, each with its own tempo and instruments.
bool ArrangeMedley(const std::string& fileName, const std::string& title,
                   const std::vector<MedleyPart>& parts, CarolFile& out, std::string& error);

} // namespace carols
