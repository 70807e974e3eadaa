// The scene as the view drives it: SSMAIN's operations behind a small interface, so that the
// view can be tested with a recording scene and the program runs the real driver
// (SsMainScene.h).  Call order and contracts are SSMAIN's.
#pragma once

#include "world/Settings.h"

#include <string>

class ViewScene {
  public:
    virtual ~ViewScene() = default;
    // Needs the context current with fresh identity matrices; false when a resource could not
    // be loaded (the scene then holds only what was built before the failure).
    virtual bool Setup(bool preview, int width, int height, SETTINGS* settings,
                       const char* dataPath) = 0;
    virtual void SetSize(int width, int height) = 0;
    virtual void Update(double dt) = 0;
    virtual void Draw() = 0;
    // Advances the frame as Draw would, for a frame nobody sees; a scene that cannot step
    // without drawing draws.
    virtual void Step() { Draw(); }
    // Releases everything; safe to call more than once.  The context must be current.
    virtual void Cleanup() = 0;
};

// Carol playback as the view drives it (a CarolPlayer behind this interface).
class ViewMusic {
  public:
    virtual ~ViewMusic() = default;
    // The carol step after an accepted frame; may clear settings.PLAYMUSIC for the run.
    virtual void Step(double dt, SETTINGS& settings, const char* resPath) = 0;
    // Stops the player if music is on, then releases the player and the sequence.
    virtual void Release(bool musicOn) = 0;
};
