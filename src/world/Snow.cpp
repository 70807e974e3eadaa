// The snowfall: flakes drifting in a 100-unit cube that travels with the view, fading in and
// out at its faces and re-born inside it, drawn as camera-facing squares from one vertex array.
#include "world/Snow.h"

#include "world/Camera.h"
#include "world/MainClass.h"
#include "world/Settings.h"
#include "world/Sleigh.h"
#include "world/WorldMaths.h"

#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>

using world::Add;

namespace {

// r mod n, minus offset, divided by 10 in double and stored as float.
float TenthsOf(int n, int offset) {
    return static_cast<float>((rand() % n - offset) / 10.0);
}

// A random point in the cube, drawn z, y, x.
VECTOR3D RandomCubePoint() {
    VECTOR3D p;
    p.z = TenthsOf(1000, 500);
    p.y = TenthsOf(1000, 500);
    p.x = TenthsOf(1000, 500);
    return p;
}

// A drift velocity with no zero component; vel.y falls at 1.0 to (fallRange / 10 + 0.9).
VECTOR3D RandomVelocity(int fallRange) {
    VECTOR3D v;
    do {
        v.z = TenthsOf(40, 20);
        v.y = static_cast<float>((rand() % fallRange) / -10.0 - 1.0);
        v.x = TenthsOf(40, 20);
    } while (v.x == 0 || v.y == 0 || v.z == 0);
    return v;
}

// Texture coordinates of a flake quad's four corners, in drawing order.
constexpr float kTexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

bool InsideCube(VECTOR3D p) {
    return -kSnowHalfSide < p.x && p.x < kSnowHalfSide && -kSnowHalfSide < p.y &&
           p.y < kSnowHalfSide && -kSnowHalfSide < p.z && p.z < kSnowHalfSide;
}

} // namespace

bool MAINCLASS::SetupSnow() {
    if (!settings->WANTSNOW)
        return true;
    if (numFlakes < 0)
        numFlakes = 0;

    numSnowVerts = static_cast<int32_t>(numFlakes * 4.0f);
    snowVerts = new (std::nothrow) SNOWVERTEX[numSnowVerts];
    if (!snowVerts)
        return false;
    // Every quad has the same image corners and the same white: written once here, so that
    // a frame only places the corners and sets the opacity.
    for (int n = 0; n < numSnowVerts; ++n) {
        SNOWVERTEX& v = snowVerts[n];
        v.s = kTexCoords[n % 4][0];
        v.t = kTexCoords[n % 4][1];
        v.r = v.g = v.b = 1.0f;
    }
    flakes = new (std::nothrow) SNOWFLAKE[numFlakes]();
    if (!flakes)
        return false;

    for (int i = 0; i < numFlakes; ++i) {
        SNOWFLAKE& f = flakes[i];
        f.alpha = 1.0f;
        f.speedFactor = 1.0f;
        f.pos.z = TenthsOf(1000, 500);
        f.pos.y = static_cast<float>(rand() % 100 - 50);
        f.pos.x = TenthsOf(1000, 500);
        f.vel = RandomVelocity(50);
    }
    return true;
}

void MAINCLASS::MoveSnow(double dt) {
    if (!settings->WANTSNOW || !sleigh || !flakes)
        return;

    const VECTOR3D sleighVel(sleigh->speed * sleigh->dir.x, sleigh->speed * sleigh->dir.y,
                             sleigh->speed * sleigh->dir.z);
    // Fixed-eye views centre the cube on the eye, the others on what the camera looks at.
    snowCentre = camera.mode > 2 ? camera.pos : camera.target;
    const bool followSleigh = camera.mode <= 2;
    const float dtf = static_cast<float>(dt);

    for (int i = 0; i < numFlakes; ++i) {
        SNOWFLAKE& f = flakes[i];
        if (camera.modeChanged) {
            // A new view gets a fresh, fully opaque cube.
            f.alpha = 1.0f;
            f.pos = RandomCubePoint();
            f.vel = RandomVelocity(100);
            continue;
        }

        f.speedFactor = static_cast<float>(f.speedFactor + ((rand() % 200) - 100) / -50.0 * dt);
        f.pos.x += (dtf * f.vel.x) * f.speedFactor;
        f.pos.y += (dtf * f.vel.y) * f.speedFactor;
        f.pos.z += (dtf * f.vel.z) * f.speedFactor;
        if (followSleigh) {
            // The cube moves with the sleigh; the flakes must not.
            f.pos.x -= sleighVel.x * dtf;
            f.pos.y -= sleighVel.y * dtf;
            f.pos.z -= sleighVel.z * dtf;
        }

        if (InsideCube(f.pos)) {
            if (f.alpha < 1.0f)
                f.alpha = static_cast<float>(f.alpha + 5.0 * dt);
            else
                f.alpha = 1.0f;
        } else {
            f.alpha = static_cast<float>(f.alpha + -5.0 * dt);
        }

        if (f.alpha < 0 &&
            (std::fabs(f.pos.y) > kSnowHalfSide || std::fabs(f.pos.x) > kSnowHalfSide ||
             std::fabs(f.pos.z) > kSnowHalfSide)) {
            f.alpha = 0.0f;
            f.speedFactor = 1.0f;
            f.pos = Add(RandomCubePoint(), sleighVel);
            f.vel = RandomVelocity(100);
        }
    }
}

void MAINCLASS::DrawSnow() {
    if (!settings->WANTSNOW || !flakes || !snowVerts)
        return;

    // One billboard orientation per frame: every flake faces along the view.
    const MATRIX m = MatrixAngleBetweenVectors(camera.target, camera.pos);
    const VECTOR3D corners[4] = {
        MatrixRotatePoint(m, VECTOR3D(-0.2f, -0.2f, 0)),
        MatrixRotatePoint(m, VECTOR3D(-0.2f, 0.2f, 0)),
        MatrixRotatePoint(m, VECTOR3D(0.2f, 0.2f, 0)),
        MatrixRotatePoint(m, VECTOR3D(0.2f, -0.2f, 0)),
    };

    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glBindTexture(GL_TEXTURE_2D, snowTexture);

    // A flake whose square lies wholly outside one plane of the view volume gives no pixel:
    // it is not sent.  The square's corners reach 0.283 from its centre; the rest of the
    // radius covers the rounding of the planes and of the corner sums.
    snowFrustum.ExtractFrustum();
    constexpr float kFlakeReach = 0.5f;

    int n = 0;
    for (int i = 0; i < numFlakes; ++i) {
        const SNOWFLAKE& f = flakes[i];
        if (!(f.alpha > 0))
            continue;
        if (!(snowFrustum.SphereInFrustum(Add(f.pos, snowCentre), kFlakeReach) > 0.0f))
            continue;
        for (int k = 0; k < 4; ++k) {
            SNOWVERTEX& v = snowVerts[n + k];
            v.a = f.alpha;
            const VECTOR3D p = Add(Add(corners[k], f.pos), snowCentre);
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
        }
        n += 4;
    }
    snowQuadsDrawn = n / 4;

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const char* base = reinterpret_cast<const char*>(snowVerts);
    glVertexPointer(3, GL_FLOAT, sizeof(SNOWVERTEX), base + offsetof(SNOWVERTEX, x));
    glColorPointer(4, GL_FLOAT, sizeof(SNOWVERTEX), base + offsetof(SNOWVERTEX, r));
    glTexCoordPointer(2, GL_FLOAT, sizeof(SNOWVERTEX), base + offsetof(SNOWVERTEX, s));
    glDrawArrays(GL_QUADS, 0, n);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
}
