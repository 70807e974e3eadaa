// The flying sleigh team: one animated model drawn as a lead segment and three trailing
// segments, wandering over the city, avoiding buildings and leaving a fading ribbon.
#pragma once

#include "maths/NiftyMaths.h"

#include <cstdint>

class MAINCLASS;
class ONECITY;
class MS3D;
struct SETTINGS;
struct Texture;

// The lead never flies below this height; it never steers at a point below kDestFloor.
constexpr float kFlightFloor = 25.0f;
constexpr float kDestFloor = kFlightFloor + 5.0f;

// Limit on the trail samples that set-up accepts: a hand-edited store cannot ask for more.
constexpr int kMaxTrailLength = 1000;

class ONESLEIGH {
  public:
    ONESLEIGH();
    ~ONESLEIGH() = default; // the world calls Cleanup before deleting the sleigh
    ONESLEIGH(const ONESLEIGH&) = delete;
    ONESLEIGH& operator=(const ONESLEIGH&) = delete;

    // Once, with the scene's context current: loads "s.qpk", places the sleigh, allocates the
    // trail.  False when the package does not load or is unusable, or memory runs out.
    bool Setup(SETTINGS* settings);
    // Once per frame after a successful Setup: flight, collisions, followers, animation, trail.
    void Move(double dt, double total, MAINCLASS* world);
    // Steering of the lead for one frame (called by Move).
    void TurnToTarget(float turnRate, double dt);
    // Direction from point to pos in the lead's pitch-and-yaw frame, length 100 (or zero).
    VECTOR3D RelativeDest(VECTOR3D point);
    // One frame of building avoidance (called by Move); reads only the world's city.
    void CheckCollisions(double dt, MAINCLASS* world);
    // Draws the four segments and the trail; nothing when the model is missing.
    void Draw();
    // Releases model, textures and trail; safe to call again.
    void Cleanup();

    MS3D* model;                   // the sleigh model
    Texture* textures;             // its package's textures
    VECTOR3D pos;                  // lead position
    VECTOR3D dir;                  // unit flight direction (y may be zeroed at the floor)
    VECTOR3D target;               // wander target
    VECTOR3D dest;                 // point steered towards: target or an avoidance point
    VECTOR3D angles;               // pitch, yaw, roll of the lead, degrees
    VECTOR3D turnGoal;             // wanted pitch, yaw, roll rates
    VECTOR3D turnRates;            // current rates, degrees per second
    MATRIX orientation;            // pitch and yaw of the lead; roll applied at draw time
    float avoidTime;               // seconds left of an avoidance manoeuvre; < 0 when none
    float retargetTime;            // seconds until a new target
    float speedGoal;               // wanted speed, units per second
    float speed;                   // current speed
    float turnRateGoal;            // wanted turn rate
    float turnRate;                // current turn rate
    VECTOR3D followerPos[3];       // offsets of the trailing segments from pos
    VECTOR3D followerAngles[3];    // pitch, yaw, roll of each trailing segment
    MATRIX followerOrientation[3]; // pitch and yaw of each trailing segment
    float bob[4];                  // bobbing offsets: lead, then segments 1..3
    VECTOR3D* trailA;              // ribbon edge at local -x; index 0 is the head
    VECTOR3D* trailB;              // ribbon edge at local +x
    float trailTime;               // seconds until the next trail sample
    int32_t trailLength;           // samples in each trail array
    bool wantTrail;                // trail on; false when the length is below 1

  private:
    // Bobbing, and the trailing segments easing after the lead (called by Move).
    void MoveFollowers(double dt, double total);
    // Puts the lead back out of any box its step ended in (called by Move).
    void KeepOut(const ONECITY& city, VECTOR3D before);
    // Draws trailing segments that would be inside a box in towards the lead (called by Move).
    void KeepFollowersOut(const ONECITY& city);
    // Shifts the ribbon on its timer and sets its head pair (called by Move with a trail).
    void UpdateTrail(double dt);
};

// Opacity of trail sample j of trailLength: 0 at the head, then fading linearly from
// 0.75 * (trailLength - 1) / trailLength to 0.75 / trailLength at the tail.
float TrailAlpha(int j, int trailLength);
