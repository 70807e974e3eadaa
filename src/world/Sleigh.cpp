// The sleigh's set-up and flight: wandering, steering, the floor and the trailing segments.
#include "world/Sleigh.h"

#include "assets/ModelPackage.h"
#include "world/City.h"
#include "world/MainClass.h"
#include "world/Settings.h"
#include "world/Sightlines.h"
#include "world/WorldMaths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

using world::Add;
using world::Mul;
using world::Sub;

ONESLEIGH::ONESLEIGH()
    : model(nullptr), textures(nullptr), pos(), dir(), target(), dest(), angles(), turnGoal(),
      turnRates(), orientation(), avoidTime(0.0f), retargetTime(10.0f), speedGoal(40.0f),
      speed(40.0f), turnRateGoal(40.0f), turnRate(40.0f), followerPos(), followerAngles(),
      followerOrientation(), bob{0, 0, 0, 0}, trailA(nullptr), trailB(nullptr), trailTime(0.0f),
      trailLength(0), wantTrail(false) {}

bool ONESLEIGH::Setup(SETTINGS* settings) {
    model = nullptr;
    textures = nullptr;
    model = new (std::nothrow) MS3D();
    if (!model)
        return false;

    const std::string path = std::string(settings->dataPath) + "s.qpk";
    int count = 0;
    // Drawn with its textures: every material must name one of them.
    if (!LoadModel(path.c_str(), model, &textures, &count) || !model->MaterialsFit(count))
        return false;

    model->Scale(0.5f);
    model->InitialSetup();
    // Four segments share each pose: the corners are gathered once per frame, not per segment.
    if (!model->UseDrawArrays())
        return false;
    model->UpdatePoints();
    model->SetAnimation(2.0, 26.0, 1000.0, true, false);

    const int r1 = rand(), r2 = rand(), r3 = rand();
    pos = VECTOR3D(static_cast<float>(r3 % 1000 - 500), static_cast<float>(r2 % 200 + 50),
                   static_cast<float>(r1 % 1000 - 500));
    const int r4 = rand(), r5 = rand(), r6 = rand();
    target = VECTOR3D(static_cast<float>(r6 % 1000 - 500), static_cast<float>(r5 % 200 + 20),
                      static_cast<float>(r4 % 1000 - 500));
    dest = target;
    dir = VECTOR3D(0, 0, 1);

    // A hand-edited store may hold any length: more than the limit is held at it, and a
    // length below 1 leaves nothing to draw, so the trail is off.
    wantTrail = settings->WANTTRAIL;
    int64_t length = settings->TRAILLENGTH;
    if (length > kMaxTrailLength)
        length = kMaxTrailLength;
    if (length < 1) {
        length = 0;
        wantTrail = false;
    }
    trailLength = static_cast<int32_t>(length);
    trailA = nullptr;
    trailB = nullptr;
    if (!wantTrail)
        return true;

    trailA = new (std::nothrow) VECTOR3D[trailLength];
    if (!trailA)
        return false;
    trailB = new (std::nothrow) VECTOR3D[trailLength];
    if (!trailB)
        return false;
    for (int j = 0; j < trailLength; ++j)
        trailA[j] = trailB[j] = pos;
    return true;
}

VECTOR3D ONESLEIGH::RelativeDest(VECTOR3D point) {
    VECTOR3D r = MatrixInverseRotatePoint(orientation, Sub(pos, point));
    r.Normalize();
    return Mul(r, 100.0f);
}

namespace {

// Dead zone ahead: no turn within 5 units of straight on, half a turn within 15.
void DeadZone(float& goal, float offset) {
    const float a = std::fabs(offset);
    if (a < 5)
        goal = 0;
    else if (a < 15)
        goal *= 0.5f;
}

} // namespace

void ONESLEIGH::TurnToTarget(float turnRate, double dt) {
    const float dtf = static_cast<float>(dt);
    const VECTOR3D rel = RelativeDest(dest);

    turnGoal.y = rel.x > 0 ? -turnRate : turnRate;
    turnGoal.x = rel.y > 0 ? -turnRate : turnRate;
    if (rel.z < 0) {
        DeadZone(turnGoal.y, rel.x);
        DeadZone(turnGoal.x, rel.y);
    }

    // Pitch limit: only when pitching further away from level.
    if ((angles.x > 0 && turnGoal.x > 0) || (angles.x < 0 && turnGoal.x < 0)) {
        const float p = std::fabs(angles.x);
        if (p > 40)
            turnGoal.x = 0;
        else if (p > 35)
            turnGoal.x *= 0.25f;
        else if (p > 30)
            turnGoal.x *= 0.5f;
    }

    // A dive is pulled out before the floor: within a second and a half of it at the present
    // rate of descent, the pitch goal is up.
    if (angles.x < 0 && dir.y < 0 && pos.y - kFlightFloor < -dir.y * speed * 1.5f)
        turnGoal.x = turnRate;

    // Bank into turns; level out when flying straight.
    if (turnGoal.y > 10) {
        turnGoal.z = -45;
    } else if (turnGoal.y < -10) {
        turnGoal.z = 45;
    } else {
        turnGoal.z = 0;
        turnRates.z = 0;
        world::EaseD(angles.z, 0.0, dt, 1.0);
    }

    world::EaseV(turnRates, turnGoal, dtf, 5.0f);
    angles = Add(angles, Mul(turnRates, dtf));

    // Wrap yaw, pitch, roll; the followers shift with the lead so their chase stays continuous.
    float VECTOR3D::*const axes[3] = {&VECTOR3D::y, &VECTOR3D::x, &VECTOR3D::z};
    for (float VECTOR3D::*axis : axes) {
        if (angles.*axis < -360) {
            angles.*axis += 360;
            for (VECTOR3D& f : followerAngles)
                f.*axis += 360;
        }
        if (angles.*axis > 360) {
            angles.*axis -= 360;
            for (VECTOR3D& f : followerAngles)
                f.*axis -= 360;
        }
    }

    if (angles.x < -45)
        angles.x = -45;
    if (angles.x > 45)
        angles.x = 45;
    if (angles.z < -45)
        angles.z = -45;
    if (angles.z > 45)
        angles.z = 45;

    orientation = MatrixFromAngle(VECTOR3D(angles.x, angles.y, 0));
    dir = MatrixPointMultiply(orientation, VECTOR3D(0, 0, 1));
}

void ONESLEIGH::MoveFollowers(double dt, double total) {
    const float dtf = static_cast<float>(dt);
    bob[0] = static_cast<float>(std::sin(2 * total) * 0.25);
    for (int n = 1; n <= 3; ++n) {
        const int k = 5 - n;
        const int i = n - 1;
        bob[n] = static_cast<float>(std::sin(n + 2 * total) * 0.25);
        world::EaseV(followerPos[i], Mul(dir, -1.5f * n), dtf, 2.0f * k);
        world::EaseV(followerAngles[i], angles, dtf, static_cast<float>(k));
        followerOrientation[i] =
            MatrixFromAngle(VECTOR3D(followerAngles[i].x, followerAngles[i].y, 0));
    }
}

void ONESLEIGH::KeepOut(const ONECITY& city, VECTOR3D before) {
    // The look-ahead steers round the boxes; when a step would still end inside one, the lead
    // stops at the face it came through and slides along it.
    const float gap = 0.01f;
    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (int i = 0; i < city.numBuildings; ++i) {
            const BUILDING_BOX& b = city.buildings[i];
            if (!InsideBuilding(b, pos))
                continue;
            moved = true;
            if (before.y >= b.maxCorner.y)
                pos.y = b.maxCorner.y + gap;
            else if (before.x <= b.minCorner.x)
                pos.x = b.minCorner.x - gap;
            else if (before.x >= b.maxCorner.x)
                pos.x = b.maxCorner.x + gap;
            else if (before.z <= b.minCorner.z)
                pos.z = b.minCorner.z - gap;
            else if (before.z >= b.maxCorner.z)
                pos.z = b.maxCorner.z + gap;
            else
                pos.y = b.maxCorner.y + gap; // already inside: out over the roof
        }
        if (!moved)
            break;
    }
}

void ONESLEIGH::KeepFollowersOut(const ONECITY& city) {
    // A trailing segment swinging wide round a corner is drawn in towards the lead, short of
    // the wall.
    for (VECTOR3D& f : followerPos) {
        const float t = world::FirstEntry(city, pos, Add(pos, f));
        if (t >= 0)
            f = Mul(f, std::max(0.0f, t * 0.95f));
    }
}

void ONESLEIGH::Move(double dt, double total, MAINCLASS* world) {
    const float dtf = static_cast<float>(dt);

    world::EaseD(speed, speedGoal, dt, 2.0);
    world::EaseD(turnRate, turnRateGoal, dt, 5.0);
    TurnToTarget(turnRate, dt);
    CheckCollisions(dt, world);

    const VECTOR3D before = pos;
    pos = Add(pos, Mul(dir, dtf * speed));
    if (pos.y < kFlightFloor) {
        pos.y = kFlightFloor;
        dir.y = 0;
    }
    const ONECITY* city = world ? world->city : nullptr;
    if (city && city->buildings)
        KeepOut(*city, before);

    retargetTime = static_cast<float>(retargetTime - dt);
    if (retargetTime < 0 || DistanceBetweenVectors(pos, target) < 2500) {
        retargetTime = 20;
        const int r1 = rand(), r2 = rand(), r3 = rand();
        target = VECTOR3D(static_cast<float>(r3 % 700 - 350), static_cast<float>(r2 % 200 + 20),
                          static_cast<float>(r1 % 700 - 350));
        dest = target;
        if (dest.y < kDestFloor)
            dest.y = kDestFloor;
    }

    MoveFollowers(dt, total);
    if (city && city->buildings)
        KeepFollowersOut(*city);

    if (model) {
        model->RevertPoints();
        model->Animate(dt);
        model->UpdateSkeleton();
        model->UpdatePoints();
    }

    if (wantTrail)
        UpdateTrail(dt);
}

void ONESLEIGH::UpdateTrail(double dt) {
    trailTime = static_cast<float>(trailTime - dt);
    if (trailTime < 0) {
        trailTime = 0.05f;
        for (int j = trailLength - 1; j >= 1; --j) {
            trailA[j] = trailA[j - 1];
            trailB[j] = trailB[j - 1];
        }
    }

    // The head pair: the edges of the last trailing segment, with its roll and bobbing.
    const VECTOR3D origin = Add(pos, followerPos[2]);
    VECTOR3D a(-0.5f, bob[3], 0);
    VECTOR3D b(0.5f, bob[3], 0);
    Rotate(&a, 0, 0, followerAngles[2].z);
    Rotate(&b, 0, 0, followerAngles[2].z);
    trailA[0] = Add(MatrixRotatePoint(followerOrientation[2], a), origin);
    trailB[0] = Add(MatrixRotatePoint(followerOrientation[2], b), origin);
}

float TrailAlpha(int j, int trailLength) {
    if (j == 0)
        return 0.0f;
    return static_cast<float>(trailLength - j) / static_cast<float>(trailLength) * 0.75f;
}
