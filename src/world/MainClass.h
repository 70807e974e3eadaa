// The world: owns the city, the sleigh, the snowfall and the sound effects, embeds the camera,
// and steps and draws them once per frame in a fixed order.
#pragma once

#include "maths/Frustum.h"
#include "maths/NiftyMaths.h"
#include "world/Camera.h"

#include <cstdint>

class ALSOUND;
class ONECITY;
class ONESLEIGH;
struct SETTINGS;
struct SNOWFLAKE;
struct SNOWVERTEX;

class MAINCLASS {
  public:
    MAINCLASS() = default;
    ~MAINCLASS(); // runs Cleanup once more
    MAINCLASS(const MAINCLASS&) = delete;
    MAINCLASS& operator=(const MAINCLASS&) = delete;

    // Once, with the scene's context current and snowTexture stored.  Builds city, sleigh,
    // snow and (outside the preview, when WANTSOUND) sound.  False when city, sleigh or snow
    // cannot be made; sound failure only clears WANTSOUND.
    bool Setup(SETTINGS* settings, bool isPreview);
    // One frame of simulation after a successful Setup, after the camera's Move.
    void Move(double dt, double total);
    // Draws fog, city, sleigh and snow with the camera's view transform; dt is unused.
    void Draw(double dt);
    // Releases everything the world owns; safe to call again.
    void Cleanup();

    // The snowfall (Snow.cpp).  Once from Setup, with settings and numFlakes set: allocates
    // and seeds the flakes and the quads' fixed texture coordinates and colour (nothing when
    // WANTSNOW is off); false only when memory runs out.
    bool SetupSnow();
    // Every frame after the camera's Move: drifts, fades and re-births the flakes.
    void MoveSnow(double dt);
    // Every frame with the context current, last: draws the visible flakes in one call.  Flakes
    // wholly outside the view volume are left out (they would give no pixel).
    void DrawSnow();

    SETTINGS* settings = nullptr;    // borrowed from the view
    ONECAMERA camera;                // the automatic camera
    ONECITY* city = nullptr;         // owned; null until Setup
    ONESLEIGH* sleigh = nullptr;     // owned; null until Setup
    int32_t numFlakes = 0;           // flakes in the snowfall
    SNOWFLAKE* flakes = nullptr;     // owned; null when snow is off
    SNOWVERTEX* snowVerts = nullptr; // owned; 4 per flake; null when snow is off
    int32_t numSnowVerts = 0;        // 4 * numFlakes
    VECTOR3D snowCentre;             // world point on which the snow cube is centred
    FRUSTUM snowFrustum;             // the view volume of the last DrawSnow
    int32_t snowQuadsDrawn = 0;      // flakes the last DrawSnow sent to OpenGL
    unsigned int snowTexture = 0;    // OpenGL name of the flake image (the driver's texture 6)
    ALSOUND* sound = nullptr;        // owned; null unless sound effects run
    float voiceTimer = 0.0f;         // seconds until the ho-ho-ho voice; see StepVoiceTimer
    VECTOR3D eyeLast;                // camera position one frame ago, for its velocity
    VECTOR3D eyeVelocity;            // the camera's smoothed velocity (Doppler shift)
    bool eyeKnown = false;           // eyeLast holds a position
};

// What the voice schedule asks of the sound this frame.
enum class VoiceAction { kNone, kStart, kFollow, kReschedule };

// Advances the voice timer by dt: below -4 it reschedules 10..69 s ahead (one rand() draw),
// from -4 to -1 the voice follows the sleigh, from -1 to 0 it starts (timer set to -1).
VoiceAction StepVoiceTimer(float& voiceTimer, double dt);

// The camera's velocity as the listener's, from its motion since the last frame: smoothed, and
// limited to kMaxEyeSpeed so that swoops after a cut do not bend the pitch; a jump faster than
// kEyeJumpSpeed (a new fixed view) counts as standing still.
constexpr float kMaxEyeSpeed = 60.0f;
constexpr float kEyeJumpSpeed = 400.0f;
void StepEyeVelocity(VECTOR3D eye, double dt, VECTOR3D& last, VECTOR3D& velocity, bool& known);
