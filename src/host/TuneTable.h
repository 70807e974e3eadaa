// The carol tables: the titles of the tune menu and the MIDI file of each tune, indexed alike.
// Constant data; read from anywhere at any time.
#pragma once

constexpr int kTuneCount = 58;     // tunes 0..57 have a file
constexpr int kRandomTune = 58;    // the menu's last entry: a random carol for each tune
constexpr int kTuneNameSize = 80;  // fixed slot of one title, NUL included
constexpr int kMusicFileSize = 50; // fixed slot of one file name, NUL included

// Menu titles; entry 58 is "Random Christmas Carol".
extern const char TuneNames[kTuneCount + 1][kTuneNameSize];
// File names in the resource directory for tunes 0..57; the case matters.
extern const char MusicFiles[kTuneCount][kMusicFileSize];
