// OpenAL device, context, buffers and sources of the three scene sounds.
#include "sound/Sound.h"

#include "sound/ServerLatency.h"

#include <AL/alc.h>
#include <AL/efx.h>

#include <string>

namespace {

struct SoundRow {
    const char* file;
    ALfloat gain;
    bool looping;
};

// Index order is the one the world uses: 0 bells, 1 voice, 2 wind.
constexpr SoundRow kSounds[3] = {
    {"bells.wav", kBellsGain, true},
    {"hohoho.wav", kVoiceGain, false},
    {"wind.wav", kWindGain, true},
};

bool ValidIndex(int index) {
    return index >= 0 && index < 3;
}

} // namespace

bool ALSOUND::InitAL(const char* /*path*/) {
    // The stream to a sound server opens with the device and the context.
    const ScopedServerLatency deepQueue(kEffectsLatencyMs);
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr)
        return false;
    // No effect slots are used: without auxiliary sends each of the library's voices is smaller.
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr) {
        alcCloseDevice(device);
        return false;
    }
    if (alcMakeContextCurrent(context) != ALC_TRUE) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(kDopplerFactor);
    probe_ = std::make_unique<SoundProbe>();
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
        alSourcef(s, AL_GAIN, kSounds[i].gain * (probe_ ? probe_->Mute(i) : 1.0f));
        alSourcef(s, AL_REFERENCE_DISTANCE, kReferenceDistance);
        // The wind stays with the listener whatever the frame order: distance never dims it.
        alSourcef(s, AL_ROLLOFF_FACTOR, i == 2 ? 0.0f : i == 1 ? kVoiceRolloff : kRolloff);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcei(s, AL_LOOPING, kSounds[i].looping ? AL_TRUE : AL_FALSE);
    }
    alGenSources(1, &windEcho);
    if (alGetError() != AL_NO_ERROR)
        return false;
    alSourcei(windEcho, AL_BUFFER, static_cast<ALint>(buffers[2]));
    alSourcef(windEcho, AL_GAIN, kWindGain * (probe_ ? probe_->Mute(2) : 1.0f));
    alSourcef(windEcho, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(windEcho, AL_LOOPING, AL_TRUE);
    ALint windBytes = 0;
    alGetBufferi(buffers[2], AL_SIZE, &windBytes);
    alSourcei(windEcho, AL_BYTE_OFFSET, windBytes / 2); // mono 8-bit: a byte is a frame

    alSourcePlay(sources[0]);
    alSourcePlay(sources[2]);
    alSourcePlay(windEcho);
    return alGetError() == AL_NO_ERROR;
}

void ALSOUND::SetListenerPos(VECTOR3D pos, VECTOR3D at, VECTOR3D up, VECTOR3D vel) {
    alListener3f(AL_POSITION, pos.x, pos.y, pos.z);
    alListener3f(AL_VELOCITY, vel.x, vel.y, vel.z);
    listener_ = pos;
    if (probe_)
        probe_->Listener(pos, at, up);
    const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void ALSOUND::SetSourcePos(VECTOR3D pos, VECTOR3D vel, int index) {
    if (!ValidIndex(index))
        return;
    alSource3f(sources[index], AL_POSITION, pos.x, pos.y, pos.z);
    alSource3f(sources[index], AL_VELOCITY, vel.x, vel.y, vel.z);
    if (index == 2 && windEcho != 0) {
        alSource3f(windEcho, AL_POSITION, 2 * listener_.x - pos.x, 2 * listener_.y - pos.y,
                   2 * listener_.z - pos.z);
        alSource3f(windEcho, AL_VELOCITY, vel.x, vel.y, vel.z);
    }
    if (probe_ && index == 0)
        probe_->Bells(pos);
}

void ALSOUND::PlaySource(int index) {
    if (!ValidIndex(index))
        return;
    // Playing a playing source restarts it from the beginning, which is what the voice wants.
    alSourcePlay(sources[index]);
    if (probe_ && index == 1)
        probe_->VoiceStarts();
}

bool ALSOUND::KillAL() {
    // Names that were never made are 0 and skipped, so a partial load and a second call are safe.
    if (windEcho != 0) {
        alSourceStop(windEcho);
        alDeleteSources(1, &windEcho);
        windEcho = 0;
    }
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
    probe_.reset();
    return true;
}
