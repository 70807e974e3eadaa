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
    sound->SetListenerPos(camera.pos, world::Sub(camera.target, camera.pos), camera.up);
    sound->SetSourcePos(sleigh->pos, still, kBells);
    sound->SetSourcePos(camera.pos, still, kWind);

    switch (StepVoiceTimer(voiceTimer, dt)) {
    case VoiceAction::kFollow:
        sound->SetSourcePos(sleigh->pos, still, kVoice);
        break;
    case VoiceAction::kStart:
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
