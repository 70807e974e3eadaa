// What the program says about sound before a run that wants it: the sound libraries' own
// complaints (ALSA, OpenAL Soft) are kept off standard error, and what cannot play is said in
// one line each, naming the file or package that would make it play.
#pragma once

#include "world/Settings.h"

#include <string>

// Keeps ALSA's and OpenAL Soft's messages off standard error (a user's ALSOFT_LOGLEVEL is
// kept).  Call before any sound library opens a device.
void QuietenSoundLibraries();

// True when a sound card (/dev/snd) or a sound server's socket (PulseAudio, PipeWire) is there.
bool SoundOutputAvailable();

// The lines to print for this run, each ending in "\n": no sound output at all; carols without
// the SoundFont; a chosen tune whose file the data folder lacks.  `tuneAsked` is true when the
// tune came from the command line (said even with carols off).
std::string SoundNotes(const SETTINGS& settings, bool tuneAsked, const std::string& dataDir,
                       bool outputAvailable, const std::string& soundFont);
