// Development aid for measuring the mix (scripts/sound-capture.sh), off unless the environment
// asks for it:
//   TINSELGROVE_SOUND_TRACE=FILE  writes one line per event: seconds since the device opened,
//                                 "bells SIDE DISTANCE" (SIDE -1 left .. +1 right of the listener)
//                                 or "voice" when the voice starts
//   TINSELGROVE_SOUND_ONLY=bells|voice|wind  mutes the other two sounds
#pragma once

#include "maths/NiftyMaths.h"

#include <chrono>
#include <cstdio>
#include <memory>

class SoundProbe {
  public:
    // Reads the environment; the clock starts now.
    SoundProbe();

    // Gain factor for sound index (0 bells, 1 voice, 2 wind): 0 when another one plays alone.
    float Mute(int index) const;
    void Listener(VECTOR3D pos, VECTOR3D at, VECTOR3D up);
    void Bells(VECTOR3D pos);
    void VoiceStarts();

  private:
    double Seconds() const;

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> trace_;
    int only_ = -1;
    std::chrono::steady_clock::time_point start_;
    VECTOR3D listener_, at_, up_;
};
