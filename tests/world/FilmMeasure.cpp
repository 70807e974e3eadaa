#include "FilmMeasure.h"

#include "world/City.h"
#include "world/Sightlines.h"
#include "world/Sleigh.h"

#include <cmath>
#include <cstdio>

namespace worldtest {

namespace {

VECTOR3D Minus(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.x - b.x, a.y - b.y, a.z - b.z);
}
float Dot(VECTOR3D a, VECTOR3D b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
VECTOR3D Cross(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
VECTOR3D Unit(VECTOR3D v) {
    const float l = std::sqrt(Dot(v, v));
    return l > 0 ? VECTOR3D(v.x / l, v.y / l, v.z / l) : v;
}

// On a 4:3 screen through the scene's 45-degree lens, beyond the near plane.
bool OnScreen(const ONECAMERA& cam, VECTOR3D p) {
    const VECTOR3D f = Unit(Minus(cam.target, cam.pos));
    const VECTOR3D s = Unit(Cross(f, cam.up));
    const VECTOR3D u = Cross(s, f);
    const VECTOR3D d = Minus(p, cam.pos);
    const float z = Dot(d, f);
    if (z <= 1.0f)
        return false;
    const float half = std::tan(22.5f * 3.14159265f / 180.0f);
    return std::fabs(Dot(d, u)) <= half * z && std::fabs(Dot(d, s)) <= half * (4.0f / 3) * z;
}

} // namespace

void FilmMeasure::Frame(const MAINCLASS& world, double dt) {
    const ONECITY& city = *world.city;
    const ONESLEIGH& s = *world.sleigh;
    const ONECAMERA& cam = world.camera;
    ++t_.frames;

    const bool chose = cam.settleTimer == 1.0f;
    if (chose) {
        if (t_.views > 0) { // the ended view ran until this frame
            t_.shortestView = std::fmin(t_.shortestView, sinceChoice_ + dt);
            t_.longestView = std::fmax(t_.longestView, sinceChoice_ + dt);
        }
        ++t_.views;
        sinceChoice_ = 0;
    } else {
        sinceChoice_ += dt;
    }

    VECTOR3D team[4] = {s.pos, s.pos, s.pos, s.pos};
    for (int i = 0; i < 3; ++i)
        team[i + 1] = VECTOR3D(s.pos.x + s.followerPos[i].x, s.pos.y + s.followerPos[i].y,
                               s.pos.z + s.followerPos[i].z);
    bool seen = false, inside = false;
    for (const VECTOR3D& p : team) {
        inside = inside || world::InsideAnyBuilding(city, p);
        const VECTOR3D d = Minus(p, cam.pos);
        if (!seen && Dot(d, d) <= range_ * range_ && OnScreen(cam, p) &&
            world::ClearSight(city, cam.pos, p))
            seen = true;
    }
    const int mode = cam.mode >= 0 && cam.mode < 5 ? cam.mode : 0;
    ++t_.viewFrames[mode];
    t_.seen += seen;
    t_.viewSeen[mode] += seen;
    t_.teamInside += inside;
    if (sinceChoice_ > 1.0 && world::InsideAnyBuilding(city, cam.pos))
        ++t_.eyeInsideSettled;
    if (!first_ && !cam.cut && world::FirstEntry(city, lastEye_, cam.pos) >= 0)
        ++t_.eyeThroughWall;
    t_.eyeBelowGround += cam.pos.y < 0;
    t_.noseDownLow += s.angles.x <= -40.0f && s.pos.y <= kFlightFloor + 5.0f;
    lastEye_ = cam.pos;
    first_ = false;
}

std::string FilmTotals::Summary() const {
    static const char* names[5] = {"rider", "facing", "orbit", "rooftop", "street"};
    char line[160];
    std::snprintf(line, sizeof line, "seen %.1f %%", 100.0 * seen / frames);
    std::string out = line;
    for (int m = 0; m < 5; ++m) {
        std::snprintf(line, sizeof line, ", %s %.1f %% of %ld", names[m],
                      viewFrames[m] ? 100.0 * viewSeen[m] / viewFrames[m] : 0.0, viewFrames[m]);
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "; team inside %ld, eye inside %ld, through a wall %ld, below ground %ld, "
                  "nose down low %ld (%.2f %%); %ld views of %.1f to %.1f s",
                  teamInside, eyeInsideSettled, eyeThroughWall, eyeBelowGround, noseDownLow,
                  100.0 * noseDownLow / frames, views, shortestView, longestView);
    return out + line;
}

} // namespace worldtest
