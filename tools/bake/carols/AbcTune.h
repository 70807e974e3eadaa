// A melody as the carol baker reads it from ABC notation: notes and chord symbols on a time line
// in beats (quarter notes), with repeats and endings already unrolled.
#pragma once

#include <string>
#include <vector>

namespace carols {

struct AbcNote {
    double start = 0.0;  // beats from the tune's start
    double length = 0.0; // beats
    int key = 0;         // MIDI key; middle C ("C") is 60
};

struct AbcChord {
    double start = 0.0;
    int root = 0;               // pitch class 0..11 (C = 0)
    int bass = 0;               // pitch class of the bass note (the root unless "/X" is given)
    std::vector<int> intervals; // semitones above the root, 0 first
};

// One extra output of a tune: a "%%tg-version key=value ..." line, kept as written.
struct AbcVersion {
    std::vector<std::pair<std::string, std::string>> options;
};

struct AbcTune {
    std::string title;
    int meterNum = 4, meterDen = 4;
    double beatsPerMinute = 100.0; // quarter notes per minute
    double length = 0.0;           // beats, to the end of the last note or rest
    double pickup = 0.0;           // beats before the first bar line that starts a full bar
    std::vector<AbcNote> notes;    // melody, in time order; rests leave gaps
    std::vector<AbcChord> chords;  // in time order
    std::vector<double> bars;      // start of every bar, in beats, after unrolling
    std::vector<AbcVersion> versions;

    double BeatsPerBar() const { return meterNum * 4.0 / meterDen; }
};

// Reads one tune. False with a message that names the line and column in error.
bool ParseAbc(const std::string& text, AbcTune& tune, std::string& error);

// Reads a chord symbol such as "G", "D7", "F#m", "Bbmaj7", "C/E", "Gsus4", "Bdim".
bool ParseChordSymbol(const std::string& symbol, AbcChord& chord);

} // namespace carols
