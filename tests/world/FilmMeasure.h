// What a viewer of the film sees, frame by frame: whether the team is on screen with a clear
// line of sight and near enough, whether any segment of the team or the eye is inside a building
// box, whether the eye crosses a wall or sinks below the ground, and the team nose-down near the
// floor.  Fed after each camera and world step; the long-run test asserts on the totals.
#pragma once

#include "world/MainClass.h"

#include <string>

namespace worldtest {

struct FilmTotals {
    long frames = 0;
    long seen = 0;             // team on screen, clear line of sight, within range
    long viewFrames[5] = {};   // frames per view
    long viewSeen[5] = {};     // of which the team is seen
    long teamInside = 0;       // lead or a trailing segment inside a box
    long eyeInsideSettled = 0; // eye inside a box after the first second of a view
    long eyeThroughWall = 0;   // the eye's step from the last frame enters a box (not at a cut)
    long eyeBelowGround = 0;
    long noseDownLow = 0;                       // pitch <= -40 within 5 units of the floor
    long views = 0;                             // view choices
    double shortestView = 1e9, longestView = 0; // completed views, seconds
    std::string Summary() const;
};

class FilmMeasure {
  public:
    // `range`: farthest the team may be from the eye and still count as seen.
    explicit FilmMeasure(float range) : range_(range) {}
    // After the camera's and the world's Move of one frame of dt seconds.
    void Frame(const MAINCLASS& world, double dt);
    const FilmTotals& totals() const { return t_; }

  private:
    float range_;
    FilmTotals t_;
    bool first_ = true;
    VECTOR3D lastEye_;
    double sinceChoice_ = 0;
};

} // namespace worldtest
