// OpenAL device, context, buffers and sources of the three scene sounds.
#include "sound/Sound.h"

#include <AL/alc.h>

#include <string>

namespace {

struct SoundRow {
    const char* file;
    ALfloat gain;
    bool looping;
};

// Index order is the one the world uses: 0 bells, 1 voice, 2 wind.
constexpr SoundRow kSounds[3] = {
    {"bells.wav", 1.0f, true},
    {"hohoho.wav", 1.0f, false},
    {"wind.wav", 0.5f, true},
};

bool ValidIndex(int index) {
    return index >= 0 && index < 3;
}

} // namespace

bool ALSOUND::InitAL(const char* /*path*/) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr)
        return false;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr) {
        alcCloseDevice(device);
        return false;
    }
    if (alcMakeContextCurrent(context) != ALC_TRUE) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    return true;
}

bool ALSOUND::LoadSounds(const char* dataPath) {
    const std::string dir = dataPath != nullptr ? dataPath : "";
    for (int i = 0; i < 3; ++i) {
        if (alGetError() != AL_NO_ERROR)
            return false;
        buffers[i] = alutCreateBufferFromFile((dir + kSounds[i].file).c_str());
        if (buffers[i] == 0)
            return false;
        alGenSources(1, &sources[i]);
        if (alGetError() != AL_NO_ERROR)
            return false;
        const ALuint s = sources[i];
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffers[i]));
        alSourcef(s, AL_PITCH, 1.0f);
        alSourcef(s, AL_GAIN, kSounds[i].gain);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcei(s, AL_LOOPING, kSounds[i].looping ? AL_TRUE : AL_FALSE);
    }
    alSourcePlay(sources[0]);
    alSourcePlay(sources[2]);
    return alGetError() == AL_NO_ERROR;
}

void ALSOUND::SetListenerPos(VECTOR3D pos, VECTOR3D at, VECTOR3D up) {
    alListener3f(AL_POSITION, pos.x, pos.y, pos.z);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void ALSOUND::SetSourcePos(VECTOR3D pos, VECTOR3D vel, int index) {
    if (!ValidIndex(index))
        return;
    alSource3f(sources[index], AL_POSITION, pos.x, pos.y, pos.z);
    alSource3f(sources[index], AL_VELOCITY, vel.x, vel.y, vel.z);
}

void ALSOUND::PlaySource(int index) {
    if (!ValidIndex(index))
        return;
    // Playing a playing source restarts it from the beginning, which is what the voice wants.
    alSourcePlay(sources[index]);
}

bool ALSOUND::KillAL() {
    // Names that were never made are 0 and skipped, so a partial load and a second call are safe.
    for (ALuint& s : sources) {
        if (s != 0) {
            alSourceStop(s);
            alDeleteSources(1, &s);
            s = 0;
        }
    }
    for (ALuint& b : buffers) {
        if (b != 0) {
            alDeleteBuffers(1, &b);
            b = 0;
        }
    }
    ALCcontext* context = alcGetCurrentContext();
    if (context != nullptr) {
        ALCdevice* device = alcGetContextsDevice(context);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        if (device != nullptr)
            alcCloseDevice(device);
    }
    return true;
}
