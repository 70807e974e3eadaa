#include "world/Camera.h"

#include "world/City.h"
#include "world/MainClass.h"
#include "world/Sleigh.h"
#include "world/WorldMaths.h"

#include <GL/glu.h>

#include <cstdlib>

using world::Add;
using world::Mul;
using world::Sub;

namespace {

// A pick for the fixed views is accepted early when its squared distance to the sleigh is at
// most this (about 12.2 units).
constexpr double kNearEnoughSquared = 150.0;

bool InsideAnyBuilding(const ONECITY* city, VECTOR3D p) {
    for (int i = 0; i < city->numBuildings; ++i)
        if (InsideBuilding(city->buildings[i], p))
            return true;
    return false;
}

} // namespace

ONECAMERA::ONECAMERA()
    : pos(0, 50, 300), target(0, 100, 0), up(0, 1, 0), goalPos(0, 50, 300), goalTarget(0, 100, 0),
      goalUp(0, 1, 0), orbitAngles(), orbitRates(), modeTimer(10.0f), mode(kRiderView),
      modeChanged(false), settleTimer(1.0f) {}

void ONECAMERA::PickStreetPoint(MAINCLASS* world) {
    for (int tries = 0; tries < 20; ++tries) {
        const float z = static_cast<float>(rand() % 800 - 400);
        const float x = static_cast<float>(rand() % 800 - 400);
        goalPos = VECTOR3D(x, 25.0f, z);
        pos = goalPos;
        if (DistanceBetweenVectors(goalPos, world->sleigh->pos) <= kNearEnoughSquared)
            break;
    }
}

void ONECAMERA::ChooseView(MAINCLASS* world) {
    const int32_t old = mode;
    mode = rand() % 5;
    modeTimer = static_cast<float>((rand() % 10) + 10.0);
    if (mode != old)
        modeChanged = true;
    settleTimer = 1.0f;

    const ONECITY* city = world->city;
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
        // A city without buildings has no roof to stand on: watch from the street instead.
        if (city->numBuildings <= 0 || !city->buildings) {
            PickStreetPoint(world);
            break;
        }
        for (int tries = 0; tries < 20; ++tries) {
            const BUILDING_BOX& b = city->buildings[rand() % city->numBuildings];
            goalPos = b.centre;
            goalPos.y = b.maxCorner.y + 5.0f;
            if (DistanceBetweenVectors(goalPos, world->sleigh->pos) <= kNearEnoughSquared)
                break;
        }
        pos = goalPos;
        break;
    case kStreetView:
        PickStreetPoint(world);
        break;
    default:
        break;
    }

    // Lift the goal out of buildings; overlapping buildings may lift it more than once.
    for (int i = 0; i < city->numBuildings; ++i)
        if (InsideBuilding(city->buildings[i], goalPos))
            goalPos.y = city->buildings[i].maxCorner.y + 5.0f;
}

void ONECAMERA::Move(double dt, MAINCLASS* world) {
    modeChanged = false;
    settleTimer = static_cast<float>(settleTimer - dt);
    modeTimer = static_cast<float>(modeTimer - dt);

    if (modeTimer < 0)
        ChooseView(world);

    const ONESLEIGH* s = world->sleigh;
    const float dtf = static_cast<float>(dt);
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
        goalPos = Add(s->pos, v);
        goalTarget = Add(s->pos, Mul(s->dir, 5.0f));
        break;
    }
    default: // rooftop and street: the eye stays where the choice put it
        goalTarget = Sub(s->pos, Mul(s->dir, 15.0f));
        break;
    }

    // An eye that has ended up inside a building ends the view, once it has settled.
    if (settleTimer <= 0 && InsideAnyBuilding(world->city, pos))
        modeTimer = -1.0f;

    world::EaseV(pos, goalPos, dtf, 5.0f);
    world::EaseV(target, goalTarget, dtf, 5.0f);
    world::EaseV(up, goalUp, dtf, 5.0f);

    gluLookAt(pos.x, pos.y, pos.z, target.x, target.y, target.z, up.x, up.y, up.z);
}
