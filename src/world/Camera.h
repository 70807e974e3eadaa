// The automatic camera: five views of the sleigh, a new one every 10 to 19 seconds, cut to and
// then eased towards each frame, never through a wall, and applied with gluLookAt.  Embedded in
// the world; keeps no pointer.
#pragma once

#include "maths/NiftyMaths.h"

#include <cstdint>

class MAINCLASS;

// The five views, the values of ONECAMERA::mode.
enum CameraMode : int32_t {
    kRiderView = 0,
    kFacingView = 1,
    kOrbitView = 2,
    kRooftopView = 3,
    kStreetView = 4,
};

class ONECAMERA {
  public:
    ONECAMERA();
    ~ONECAMERA() = default;

    // Once per frame, before the world's Move, with the modelview matrix prepared; the world
    // must have its city and sleigh.  Changes only the camera and ends with gluLookAt.
    void Move(double dt, MAINCLASS* world);

    VECTOR3D pos;         // current eye point
    VECTOR3D target;      // current look-at point
    VECTOR3D up;          // current up vector
    VECTOR3D goalPos;     // eye point the view wants
    VECTOR3D goalTarget;  // look-at point the view wants
    VECTOR3D goalUp;      // up vector the view wants; never changes
    VECTOR3D orbitAngles; // Euler angles (degrees) of the orbit view
    VECTOR3D orbitRates;  // degrees per second added to orbitAngles
    float modeTimer;      // seconds left in the current view
    int32_t mode;         // current view, 0..4 (CameraMode)
    bool modeChanged;     // true only in the step that chose a different view
    float settleTimer;    // the inside-a-building test runs only when this is <= 0
    bool cut;             // true only in the step in which the eye jumped to a new place
    float lostTimer;      // seconds the team has been out of the eye's clear sight

  private:
    // When the view's time is up: a random view and duration, and for the fixed views an eye.
    void ChooseView(MAINCLASS* world);
    // A roof or street eye for the fixed views, from which the team is seen (at most 20
    // random tries; the one that sees the sleigh's way best when none sees all of it).
    void PlaceFixedEye(MAINCLASS* world);
    // How many of the next few seconds of the sleigh's flight `eye` sees.
    int Coverage(const MAINCLASS* world, VECTOR3D eye) const;
};

// The team is in sight of an eye when nothing stands between them and it is no farther than
// this; a fixed eye that loses it moves on.
constexpr float kSightRange = 150.0f;
