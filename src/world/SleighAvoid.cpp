// The sleigh's building avoidance: probes ahead of the lead, then a climb or a side-step.
#include "world/City.h"
#include "world/MainClass.h"
#include "world/Sightlines.h"
#include "world/Sleigh.h"
#include "world/WorldMaths.h"

#include <initializer_list>

using world::Add;
using world::Mul;
using world::Sub;

void ONESLEIGH::CheckCollisions(double dt, MAINCLASS* world) {
    avoidTime = static_cast<float>(avoidTime - dt);
    if (avoidTime < 0) {
        dest = target;
        speedGoal = 40;
        turnRateGoal = 40;
    }

    const ONECITY* city = world ? world->city : nullptr;
    const int numBuildings = city && city->buildings ? city->numBuildings : 0;

    VECTOR3D probe = pos;
    for (int s = 0; s < 5; ++s) {
        probe = Add(probe, Mul(dir, 8.0f));
        const BUILDING_BOX* hit = nullptr;
        for (int i = 0; i < numBuildings && !hit; ++i)
            if (InsideBuilding(city->buildings[i], probe))
                hit = &city->buildings[i];
        if (!hit)
            continue;

        // The closer the obstacle, the slower and the sharper the manoeuvre.
        avoidTime = 0.3f;
        const float slowSpeed = static_cast<float>(6 * s + 15);
        const float sharpTurn = static_cast<float>(65 - 5 * s);
        if (static_cast<float>(2 * s + 3) > hit->maxCorner.y - pos.y) {
            dest.y = hit->maxCorner.y + 40;
            speedGoal = slowSpeed;
            turnRateGoal = sharpTurn;
            break;
        }

        // Side-step: the first turned point that lies in no building at all.
        const VECTOR3D off = Sub(probe, pos);
        bool found = false;
        for (int a = 1; a <= 6 && !found; ++a) {
            for (const float sign : {1.0f, -1.0f}) {
                VECTOR3D turned = off;
                Rotate(&turned, 0, sign * 20.0f * a, 0);
                const VECTOR3D p = Add(pos, turned);
                if (!world::InsideAnyBuilding(*city, p)) {
                    speedGoal = slowSpeed;
                    turnRateGoal = sharpTurn;
                    dest = p;
                    found = true;
                    break;
                }
            }
        }
        break;
    }

    // Whatever the manoeuvre, the sleigh never steers below its own floor.
    if (dest.y < kDestFloor)
        dest.y = kDestFloor;
}
