// The world container: set-up, the frame step with the sound placement and the voice
// schedule, drawing in a fixed order, and clean-up.
#include "world/MainClass.h"

#include "sound/Sound.h"
#include "world/City.h"
#include "world/Release.h"
#include "world/Settings.h"
#include "world/Sleigh.h"
#include "world/Snow.h"
#include "world/WorldMaths.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

enum SoundIndex { kBells = 0, kVoice = 1, kWind = 2 };

} // namespace

VoiceAction StepVoiceTimer(float& voiceTimer, double dt) {
    voiceTimer = static_cast<float>(voiceTimer - dt);
    const float t = voiceTimer;
    if (t < -4.0f) {
        voiceTimer = static_cast<float>((rand() % 60) + 10.0);
        return VoiceAction::kReschedule;
    }
    if (t < -1.0f)
        return VoiceAction::kFollow;
    if (t < 0.0f) {
        voiceTimer = -1.0f;
        return VoiceAction::kStart;
    }
    return VoiceAction::kNone;
}

void StepEyeVelocity(VECTOR3D eye, double dt, VECTOR3D& last, VECTOR3D& velocity, bool& known) {
    if (!known || dt <= 0.0) {
        last = eye;
        known = true;
        return;
    }
    VECTOR3D raw = world::Mul(world::Sub(eye, last), static_cast<float>(1.0 / dt));
    last = eye;
    const float speed = std::sqrt(raw.x * raw.x + raw.y * raw.y + raw.z * raw.z);
    if (speed > kEyeJumpSpeed) {
        velocity = VECTOR3D();
        return;
    }
    if (speed > kMaxEyeSpeed)
        raw = world::Mul(raw, kMaxEyeSpeed / speed);
    // A quarter-second ease hides the frame-to-frame jitter of the step.
    world::EaseV(velocity, raw, static_cast<float>(dt), 4.0f);
}

MAINCLASS::~MAINCLASS() {
    Cleanup();
}

bool MAINCLASS::Setup(SETTINGS* settingsRecord, bool isPreview) {
    settings = settingsRecord;
    if (!settings)
        return false;
    // A hand-edited store may hold any count: hold it to what the snowfall can carry.
    int64_t flakeCount = settings->NUM_SNOW;
    if (flakeCount < 0)
        flakeCount = 0;
    if (flakeCount > kMaxFlakes)
        flakeCount = kMaxFlakes;
    numFlakes = static_cast<int32_t>(flakeCount);

    city = new (std::nothrow) ONECITY();
    if (!city || !city->Setup(settings))
        return false;

    sleigh = new (std::nothrow) ONESLEIGH();
    if (!sleigh || !sleigh->Setup(settings))
        return false;

    if (!SetupSnow())
        return false;

    sound = nullptr;
    if (isPreview || !settings->WANTSOUND)
        return true;

    // Sound is optional: any failure switches it off for the run and the world goes on.
    sound = new (std::nothrow) ALSOUND();
    if (sound && sound->InitAL(settings->dataPath)) {
        if (sound->LoadSounds(settings->dataPath))
            return true;
        sound->KillAL();
    }
    settings->WANTSOUND = false;
    world::DeleteAndClear(sound);
    return true;
}

void MAINCLASS::Move(double dt, double total) {
    if (!sleigh)
        return;
    sleigh->Move(dt, total, this);
    MoveSnow(dt);

    if (!settings->WANTSOUND || !sound)
        return;
    const VECTOR3D still;
    // Velocities give the Doppler shift of a fly-by past a still camera, and none while the
    // camera rides along.
    StepEyeVelocity(camera.pos, dt, eyeLast, eyeVelocity, eyeKnown);
    const VECTOR3D teamVelocity = world::Mul(sleigh->dir, sleigh->speed);
    const VECTOR3D look = world::Sub(camera.target, camera.pos);
    sound->SetListenerPos(camera.pos, look, camera.up, eyeVelocity);
    sound->SetSourcePos(sleigh->pos, teamVelocity, kBells);
    // The wind is a bed at the listener, heard from the right; the sound's second wind source
    // answers from the left (distance never dims either).
    const VECTOR3D right = NormalizeVector(VectorCrossProduct(look, camera.up));
    sound->SetSourcePos(world::Add(camera.pos, world::Mul(right, 10.0f)), eyeVelocity, kWind);

    switch (StepVoiceTimer(voiceTimer, dt)) {
    case VoiceAction::kFollow:
        sound->SetSourcePos(sleigh->pos, teamVelocity, kVoice);
        break;
    case VoiceAction::kStart:
        // From the team from its first sample, not from wherever the last one ended.
        sound->SetSourcePos(sleigh->pos, teamVelocity, kVoice);
        sound->PlaySource(kVoice);
        break;
    default:
        break;
    }
}

void MAINCLASS::Draw(double /*dt*/) {
    if (!city || !sleigh)
        return;
    const bool fog = settings->BGTYPE == 0;
    if (fog)
        glEnable(GL_FOG);
    city->Draw(settings->BGTYPE);
    sleigh->Draw();
    DrawSnow();
    if (fog)
        glDisable(GL_FOG);
}

void MAINCLASS::Cleanup() {
    if (city) {
        city->Cleanup();
        world::DeleteAndClear(city);
    }
    if (sleigh) {
        sleigh->Cleanup();
        world::DeleteAndClear(sleigh);
    }
    world::DeleteArrayAndClear(flakes);
    world::DeleteArrayAndClear(snowVerts);
    if (snowTexture != 0)
        glDeleteTextures(1, &snowTexture);
    if (sound) {
        sound->KillAL();
        world::DeleteAndClear(sound);
    }
}
