// Positional sound effects: sleigh bells riding with the sleigh, a ho-ho-ho voice heard from the
// sleigh now and then, and wind at the listener, on the default OpenAL device.
// Index 0 "bells.wav" (gain 1, loops, starts at load), 1 "hohoho.wav" (gain 1, one-shot, started by
// PlaySource(1)), 2 "wind.wav" (gain 0.5, loops, starts at load). Positions are world coordinates.
// All calls come from the main thread.
#pragma once

#include "maths/NiftyMaths.h"

#include <AL/al.h>

class ALSOUND {
  public:
    ALuint buffers[3] = {0, 0, 0}; // decoded sound data, indexed as above
    ALuint sources[3] = {0, 0, 0}; // one source per buffer, same index

    // First call. Opens the default device and makes a new context current; path is ignored.
    // False when there is no device or no context (nothing is left open then).
    bool InitAL(const char* path);
    // After a successful InitAL. Decodes the three files under dataPath (ending in "/"), makes and
    // configures the sources, starts bells and wind. False on a missing or unreadable file or an
    // OpenAL error; what was made so far stays for KillAL to release.
    bool LoadSounds(const char* dataPath);
    // Any time after InitAL. Stops and deletes sources and buffers, releases the context and closes
    // the device. Tolerates a partial load and repeated calls. Always true.
    bool KillAL();

    // After LoadSounds. Places the listener at pos, facing along at (need not be unit) with up.
    void SetListenerPos(VECTOR3D pos, VECTOR3D at, VECTOR3D up);
    // After LoadSounds. Places source index (0 to 2; others are ignored) with velocity vel.
    void SetSourcePos(VECTOR3D pos, VECTOR3D vel, int index);
    // After LoadSounds. Starts source index (0 to 2; others are ignored); a playing source
    // restarts.
    void PlaySource(int index);
};

// Needs a current OpenAL context. Decodes any file libsndfile reads into a new buffer of unsigned
// 8-bit mono samples at the file's own rate, one byte per frame. Returns the buffer name, or 0 when
// the file is missing, unreadable, empty or OpenAL refuses the buffer.
unsigned int alutCreateBufferFromFile(const char* path);
