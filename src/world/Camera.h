// The automatic camera: five views of the sleigh, a new one every 10 to 19 seconds, eased
// towards each frame and applied with gluLookAt.  Embedded in the world; keeps no pointer.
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

  private:
    // When the view's time is up: a random view and duration, and for the fixed views an eye.
    void ChooseView(MAINCLASS* world);
    // A street-level eye, preferring one near the sleigh (at most 20 tries).
    void PickStreetPoint(MAINCLASS* world);
};
