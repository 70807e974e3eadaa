// The animation clock and keyframe interpolation: linear for translations, slerp between
// Euler-derived quaternions for rotations.  Key searches resume where the last one stopped,
// so the clock must not run backwards between resets (SetAnimation, RestartAnim, a loop).
#include "model/EulerDegrees.h"
#include "model/MilkshapeModel.h"

namespace {

// First key at or after `time`, starting from `k`; `count` when every key is earlier.
int SearchKey(const MS3D_KEYFRAME* keys, int count, int k, float time) {
    while (k < count && keys[k].time < time)
        ++k;
    return k;
}

// The key a blend eases towards: the first at or after `time`, else the last (count > 0).
const MS3D_KEYFRAME& BlendKey(const MS3D_KEYFRAME* keys, int count, float time) {
    const int k = SearchKey(keys, count, 0, time);
    return keys[k < count ? k : count - 1];
}

QUAT KeyQuat(const MS3D_KEYFRAME& key) {
    return RotationToQuat(RadiansToDegrees(key.value));
}

VECTOR3D Lerp(VECTOR3D a, VECTOR3D b, float t) {
    return VECTOR3D(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Translation at `time` from the keys between a.time and b.time.
void PlayTranslation(SKELETON_JOINT& j, float time) {
    const int count = j.numTranslationKeys;
    if (count == 0)
        return;
    const int k = SearchKey(j.translationKeys.get(), count, j.translationKeyIndex, time);
    j.translationKeyIndex = k;
    if (k == 0) {
        j.animTranslation = j.translationKeys[0].value;
    } else if (k < count) {
        const MS3D_KEYFRAME& a = j.translationKeys[k - 1];
        const MS3D_KEYFRAME& b = j.translationKeys[k];
        const float t = (time - a.time) / (b.time - a.time);
        j.animTranslation = Lerp(a.value, b.value, t);
    } else {
        j.animTranslation = j.translationKeys[count - 1].value;
    }
}

// Rotation at `time`; at either end of the keys it is worked out once, when the end is reached.
void PlayRotation(SKELETON_JOINT& j, float time) {
    const int count = j.numRotationKeys;
    if (count == 0)
        return;
    const int k = SearchKey(j.rotationKeys.get(), count, j.rotationKeyIndex, time);
    j.rotationKeyIndex = k;
    bool changed = false;
    if (k == 0) {
        if (j.lastRotationKeyIndex != 0) {
            j.animRotation = KeyQuat(j.rotationKeys[0]);
            changed = true;
        }
    } else if (k < count) {
        const MS3D_KEYFRAME& a = j.rotationKeys[k - 1];
        const MS3D_KEYFRAME& b = j.rotationKeys[k];
        const float t = (time - a.time) / (b.time - a.time);
        QUAT q1 = KeyQuat(a);
        QUAT q2 = KeyQuat(b);
        j.animRotation = QuatSlerp(&q1, &q2, t);
        changed = true;
    } else if (j.lastRotationKeyIndex != k) {
        j.animRotation = KeyQuat(j.rotationKeys[count - 1]);
        changed = true;
    }
    if (changed)
        j.animMatrix = QuatToRotationMatrix(j.animRotation);
}

} // namespace

void MS3D::SetAnimation(double startFrame, double endFrame, double speed_, bool loop_, bool blend) {
    startTime = static_cast<float>(startFrame * 1000.0 / animationFps);
    endTime = static_cast<float>(1000.0 * endFrame / animationFps);
    speed = static_cast<float>(speed_);
    loop = loop_;
    currentTime = startTime;
    if (skeleton) {
        for (int i = 0; i < numJoints; ++i) {
            SKELETON_JOINT& j = skeleton[i];
            j.translationKeyIndex = 0;
            j.rotationKeyIndex = 0;
            j.blendFromRotation = j.animRotation;
            j.blendFromTranslation = j.animTranslation;
        }
    }
    blending = blend;
    blendFactor = 0.0f;
}

void MS3D::RestartAnim() {
    currentTime = startTime;
    if (!skeleton)
        return;
    for (int i = 0; i < numJoints; ++i) {
        skeleton[i].translationKeyIndex = 0;
        skeleton[i].rotationKeyIndex = 0;
    }
}

void MS3D::Animate(double elapsed) {
    if (blending)
        AnimateBlend(elapsed);
    else
        AnimatePlay(elapsed);
}

// Eases from the pose held at SetAnimation to the pose at the range's start; the clock stands.
void MS3D::AnimateBlend(double elapsed) {
    blendFactor = static_cast<float>(blendFactor + 2.0 * elapsed);
    if (blendFactor >= 1.0f) {
        blending = false;
        blendFactor = 1.0f;
    }
    if (!skeleton)
        return;
    for (int i = 0; i < numJoints; ++i) {
        SKELETON_JOINT& j = skeleton[i];
        if (j.numRotationKeys > 0) {
            QUAT target = KeyQuat(BlendKey(j.rotationKeys.get(), j.numRotationKeys, currentTime));
            j.animRotation = QuatSlerp(&j.blendFromRotation, &target, blendFactor);
            j.animMatrix = QuatToRotationMatrix(j.animRotation);
        }
        if (j.numTranslationKeys > 0) {
            const MS3D_KEYFRAME& target =
                BlendKey(j.translationKeys.get(), j.numTranslationKeys, currentTime);
            j.animTranslation = Lerp(j.blendFromTranslation, target.value, blendFactor);
        }
    }
}

void MS3D::AnimatePlay(double elapsed) {
    if (currentTime >= endTime)
        return; // a range that ended without looping keeps its last pose
    currentTime = static_cast<float>(currentTime + speed * elapsed);
    if (currentTime >= endTime) {
        if (loop) {
            currentTime = startTime; // the overshoot is dropped
            RestartAnim();
        } else {
            currentTime = endTime;
        }
    }
    if (!skeleton)
        return;
    for (int i = 0; i < numJoints; ++i) {
        SKELETON_JOINT& j = skeleton[i];
        if (j.numRotationKeys == 0 && j.numTranslationKeys == 0)
            continue;
        PlayTranslation(j, currentTime);
        PlayRotation(j, currentTime);
        j.lastRotationKeyIndex = j.rotationKeyIndex;
    }
}
