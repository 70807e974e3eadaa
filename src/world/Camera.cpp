#include "world/Camera.h"

#include "world/City.h"
#include "world/MainClass.h"
#include "world/Sightlines.h"
#include "world/Sleigh.h"
#include "world/WorldMaths.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using world::Add;
using world::Mul;
using world::Sub;

namespace {

constexpr double kSightRangeSquared = double(kSightRange) * kSightRange;
// A new fixed eye is picked to see the sleigh's way from nearer than the sight range, so that
// the team fills more of the picture and stays in range for longer.
constexpr double kPickRangeSquared = 100.0 * 100.0;
// The eye keeps this far above the ground, and this far out of a wall it would run into.
constexpr float kEyeFloor = 2.0f;
constexpr float kWallGap = 1.0f;
// A fixed eye that has lost the team for this long moves to a new place in the same view.
constexpr float kLostLimit = 0.3f;
// The fixed views look for eyes that see the next three seconds of flight, in half seconds.
constexpr int kCoverageSteps = 7;
constexpr float kCoverageStep = 0.5f;
// Street eyes are drawn within this of where the sleigh will be in kStreetLead seconds.
constexpr int kStreetSpread = 240;
constexpr float kStreetLead = 1.5f;

// Raises p onto the roof of every building it is inside, until it is inside none.
VECTOR3D LiftOut(const ONECITY& city, VECTOR3D p) {
    for (int pass = 0; pass < 4; ++pass) {
        bool lifted = false;
        for (int i = 0; i < city.numBuildings; ++i)
            if (InsideBuilding(city.buildings[i], p)) {
                p.y = city.buildings[i].maxCorner.y + 5.0f;
                lifted = true;
            }
        if (!lifted)
            break;
    }
    return p;
}

// The part of the way from `from` (outside every box) towards p that stays out of the boxes
// and above the ground: p itself, or a point short of the first wall.
VECTOR3D Shelter(const ONECITY& city, VECTOR3D from, VECTOR3D p) {
    if (p.y < kEyeFloor)
        p.y = kEyeFloor;
    const float t = world::FirstEntry(city, from, p);
    if (t < 0)
        return p;
    const VECTOR3D d = Sub(p, from);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float keep = length > 0 ? std::max(0.0f, t - kWallGap / length) : 0.0f;
    return Add(from, Mul(d, keep));
}

bool Sees(const ONECITY& city, VECTOR3D eye, VECTOR3D p, double rangeSquared = kSightRangeSquared) {
    return DistanceBetweenVectors(eye, p) <= rangeSquared && world::ClearSight(city, eye, p);
}

} // namespace

ONECAMERA::ONECAMERA()
    : pos(0, 50, 300), target(0, 100, 0), up(0, 1, 0), goalPos(0, 50, 300), goalTarget(0, 100, 0),
      goalUp(0, 1, 0), orbitAngles(), orbitRates(), modeTimer(10.0f), mode(kRiderView),
      modeChanged(false), settleTimer(1.0f), cut(false), lostTimer(0.0f) {}

int ONECAMERA::Coverage(const MAINCLASS* world, VECTOR3D eye) const {
    const ONESLEIGH* s = world->sleigh;
    int seen = 0;
    for (int k = 0; k < kCoverageSteps; ++k) {
        const VECTOR3D p = Add(s->pos, Mul(s->dir, s->speed * kCoverageStep * k));
        seen += Sees(*world->city, eye, p, kPickRangeSquared);
    }
    return seen;
}

void ONECAMERA::PlaceFixedEye(MAINCLASS* world) {
    const ONECITY& city = *world->city;
    const ONESLEIGH* s = world->sleigh;
    // A city without buildings has no roof to stand on: watch from the street instead.
    const bool rooftop = mode == kRooftopView && city.numBuildings > 0 && city.buildings;

    // Roofs near where the sleigh will be; every roof when none is near.
    const VECTOR3D ahead = Add(s->pos, Mul(s->dir, s->speed * kStreetLead));
    const auto roofEye = [&city](int i) {
        const BUILDING_BOX& b = city.buildings[i];
        return VECTOR3D(b.centre.x, b.maxCorner.y + 5.0f, b.centre.z);
    };
    const auto isNear = [&](int i) {
        return DistanceBetweenVectors(roofEye(i), ahead) <= kSightRangeSquared;
    };
    int nearCount = 0;
    for (int i = 0; rooftop && i < city.numBuildings; ++i)
        nearCount += isNear(i);

    VECTOR3D best = goalPos;
    int bestSeen = -1;
    for (int tries = 0; tries < 20; ++tries) {
        VECTOR3D eye;
        if (rooftop) {
            int i = rand() % (nearCount > 0 ? nearCount : city.numBuildings);
            if (nearCount > 0) // the i-th near roof
                for (int k = 0;; ++k)
                    if (isNear(k) && i-- == 0) {
                        i = k;
                        break;
                    }
            eye = roofEye(i);
        } else {
            const float z =
                ahead.z + static_cast<float>(rand() % kStreetSpread - kStreetSpread / 2);
            const float x =
                ahead.x + static_cast<float>(rand() % kStreetSpread - kStreetSpread / 2);
            eye = VECTOR3D(x, 25.0f, z);
        }
        eye = LiftOut(city, eye);
        const int seen = Coverage(world, eye);
        if (seen > bestSeen) {
            best = eye;
            bestSeen = seen;
        }
        if (seen == kCoverageSteps)
            break;
    }
    goalPos = pos = best;
    cut = true;
    lostTimer = 0;
}

void ONECAMERA::ChooseView(MAINCLASS* world) {
    const int32_t old = mode;
    mode = rand() % 5;
    modeTimer = static_cast<float>((rand() % 10) + 10.0);
    if (mode != old)
        modeChanged = true;
    settleTimer = 1.0f;
    cut = true;
    lostTimer = 0;

    switch (mode) {
    case kOrbitView:
        orbitAngles.z = static_cast<float>(rand() % 720 - 360);
        orbitAngles.y = static_cast<float>(rand() % 720 - 360);
        orbitAngles.x = static_cast<float>(rand() % 720 - 360);
        orbitRates.z = static_cast<float>(rand() % 40 - 20);
        orbitRates.y = static_cast<float>(rand() % 40 - 20);
        orbitRates.x = static_cast<float>(rand() % 40 - 20);
        break;
    case kRooftopView:
    case kStreetView:
        PlaceFixedEye(world);
        break;
    default:
        break;
    }
}

void ONECAMERA::Move(double dt, MAINCLASS* world) {
    modeChanged = false;
    cut = false;
    settleTimer = static_cast<float>(settleTimer - dt);
    modeTimer = static_cast<float>(modeTimer - dt);

    if (modeTimer < 0)
        ChooseView(world);

    const ONESLEIGH* s = world->sleigh;
    const ONECITY& city = *world->city;
    const float dtf = static_cast<float>(dt);
    const bool fixed = mode == kRooftopView || mode == kStreetView;
    switch (mode) {
    case kRiderView:
        goalPos = Add(s->pos, MatrixRotatePoint(s->orientation, VECTOR3D(0, 2, 0)));
        goalTarget = Add(s->pos, Mul(s->dir, 15.0f));
        break;
    case kFacingView:
        goalPos = Add(Add(MatrixRotatePoint(s->orientation, VECTOR3D(0, 2, 0)), s->pos),
                      Mul(s->dir, 15.0f));
        goalTarget = Sub(s->pos, Mul(s->dir, 15.0f));
        break;
    case kOrbitView: {
        orbitAngles = Add(orbitAngles, Mul(orbitRates, dtf));
        VECTOR3D v(0, 0, 40.0f);
        Rotate(&v, orbitAngles.x, orbitAngles.y, orbitAngles.z);
        // The circle is cut short by walls and the ground: the eye stays on the team's side.
        goalPos = Shelter(city, s->pos, Add(s->pos, v));
        goalTarget = Add(s->pos, Mul(s->dir, 5.0f));
        break;
    }
    default: // rooftop and street: the eye stays where the choice put it
        goalTarget = Sub(s->pos, Mul(s->dir, 15.0f));
        break;
    }

    // A team lost from sight for a moment: a fixed eye moves to a better place; a following
    // eye held back by a wall jumps to where it would be.
    if (Sees(city, pos, s->pos))
        lostTimer = 0;
    else
        lostTimer += dtf;
    if (lostTimer > kLostLimit && !cut) {
        if (fixed)
            PlaceFixedEye(world);
        else
            cut = true;
        lostTimer = 0;
    }

    // An eye that has ended up inside a building ends the view, once it has settled.
    if (settleTimer <= 0 && world::InsideAnyBuilding(city, pos))
        modeTimer = -1.0f;

    if (cut && !fixed) {
        // A cut, not a glide through the city: the eye and the look-at point start where
        // following would have brought them, lagging the sleigh by a fifth of a second.
        const VECTOR3D lag = Mul(s->dir, s->speed / 5.0f);
        pos = Shelter(city, s->pos, Sub(goalPos, lag));
        target = Sub(goalTarget, lag);
    } else if (cut) {
        target = goalTarget;
    } else {
        // The eye never crosses a wall: when the eased step would, it takes the sheltered
        // point on the team's side of the wall, or stays where it is.
        VECTOR3D next = pos;
        world::EaseV(next, goalPos, dtf, 5.0f);
        if (next.y < kEyeFloor || world::FirstEntry(city, pos, next) >= 0) {
            const VECTOR3D alt = Shelter(city, s->pos, next);
            next = world::FirstEntry(city, pos, alt) < 0 ? alt : pos;
        }
        pos = next;
        world::EaseV(target, goalTarget, dtf, 5.0f);
    }
    world::EaseV(up, goalUp, dtf, 5.0f);

    gluLookAt(pos.x, pos.y, pos.z, target.x, target.y, target.z, up.x, up.y, up.z);
}
