// Positional sound effects: sleigh bells riding with the sleigh, a ho-ho-ho voice heard from the
// sleigh now and then, and wind at the listener, on the default OpenAL device.
// Index 0 "bells.wav" (loops, starts at load), 1 "hohoho.wav" (one-shot, started by
// PlaySource(1)), 2 "wind.wav" (loops, starts at load, a quiet bed at the listener, with a second
// source of its own on the other side, see windEcho). Positions are
// world coordinates. All calls come from the main thread.
#pragma once

#include "maths/NiftyMaths.h"
#include "sound/SoundProbe.h"

#include <AL/al.h>

#include <memory>

// How the world's distances sound. The views see the team from 2 units (riding along) to several
// hundred (a street corner across the city); OpenAL's default (full gain at 1 unit, halved by 2)
// leaves it inaudible beyond a few tens. Full gain up to the chase views' 15 units, then gain
// 15 / (15 + 0.25 (d - 15)): -3 dB at 40, -8 dB at 100, -19 dB at 500, -23 dB at 800.
constexpr float kReferenceDistance = 15.0f;
constexpr float kRolloff = 0.25f;
// The voice carries further, so that a ho-ho-ho from across the city still rises over the wind:
// -15 dB at 500.
constexpr float kVoiceRolloff = 0.15f;
// Half the physical Doppler shift: about one semitone up and down as the team (40 units/s) flies
// past a still camera.
constexpr float kDopplerFactor = 0.5f;
// Source gains: the carols (played elsewhere at full scale) sit clearly above the effects even
// when the team is close; the bells and the voice carry the scene; the wind, from two sources,
// is a bed under them.
constexpr float kBellsGain = 0.28f;
constexpr float kVoiceGain = 0.45f;
constexpr float kWindGain = 0.12f;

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

    // After LoadSounds. Places the listener at pos, facing along at (need not be unit) with up,
    // moving with vel (units per second, for the Doppler shift).
    void SetListenerPos(VECTOR3D pos, VECTOR3D at, VECTOR3D up, VECTOR3D vel = VECTOR3D());
    // After LoadSounds. Places source index (0 to 2; others are ignored) with velocity vel.
    void SetSourcePos(VECTOR3D pos, VECTOR3D vel, int index);
    // After LoadSounds. Starts source index (0 to 2; others are ignored); a playing source
    // restarts.
    void PlaySource(int index);

    // The wind's second source: the same loop half its length later, placed opposite the wind
    // about the listener, so the wind is a wide stereo bed rather than one point. 0 until loaded.
    ALuint windEcho = 0;

  private:
    std::unique_ptr<SoundProbe> probe_; // made by InitAL
    VECTOR3D listener_;                 // where SetListenerPos last put the listener
};

// Needs a current OpenAL context. Decodes any file libsndfile reads into a new buffer of unsigned
// 8-bit mono samples at the file's own rate, one byte per frame. Returns the buffer name, or 0 when
// the file is missing, unreadable, empty or OpenAL refuses the buffer.
unsigned int alutCreateBufferFromFile(const char* path);
