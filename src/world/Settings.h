// The user's choices for one view, plus the resource directory.  A plain record: the view owns
// it, the scene driver and the world borrow it for as long as the scene exists.
#pragma once

#include <cstdint>

constexpr int kDataPathSize = 1024;

struct SETTINGS {
    int64_t NUM_SNOW = 3000;  // flakes in the snowfall; used only when WANTSNOW
    int64_t TRAILLENGTH = 20; // points kept in the sleigh's trail; used only when WANTTRAIL
    bool WANTTRAIL = true;
    bool WANTSNOW = true;
    int32_t BGTYPE = 1;        // 0 dark winter fog, otherwise the deep blue night sky
    bool WANTSOUND = true;     // also the world's run-time switch: cleared when sound fails
    bool PLAYMUSIC = false;    // cleared at run time when a carol cannot be played
    int32_t SelectedTune = 58; // 0..57 one carol, 58 a random carol for each tune
    int32_t MaxFps = 35;       // frames the host draws per second at most; read by the host only
    char dataPath[kDataPathSize] =
        {}; // resource directory, always ending in "/"; set by SSMAIN::Setup
};
