// Scaling, the skeleton built from the joint records, and rigid skinning in place.
#include "model/MilkshapeModel.h"

#include <cstring>

namespace {

constexpr double kRadToDeg = 57.29577951308232;

VECTOR3D ToDegrees(VECTOR3D radians) {
    return VECTOR3D(static_cast<float>(radians.x * kRadToDeg),
                    static_cast<float>(radians.y * kRadToDeg),
                    static_cast<float>(radians.z * kRadToDeg));
}

// A copy of a joint record's keys with times turned from seconds into milliseconds.
std::unique_ptr<MS3D_KEYFRAME[]> CopyKeysToMilliseconds(const MS3D_KEYFRAME* keys, int count) {
    std::unique_ptr<MS3D_KEYFRAME[]> copy(new MS3D_KEYFRAME[count]);
    for (int k = 0; k < count; ++k) {
        copy[k].time = keys[k].time * 1000.0f;
        copy[k].value = keys[k].value;
    }
    return copy;
}

} // namespace

void MS3D::Scale(float factor) {
    for (int i = 0; i < numVertices; ++i) {
        VECTOR3D& p = vertices[i].position;
        p.x *= factor;
        p.y *= factor;
        p.z *= factor;
    }
    for (int i = 0; i < numJoints; ++i) {
        MS3D_JOINT& j = joints[i];
        j.position.x *= factor;
        j.position.y *= factor;
        j.position.z *= factor;
        for (int k = 0; k < j.numTranslationKeys; ++k) {
            VECTOR3D& v = j.translationKeys[k].value;
            v.x *= factor;
            v.y *= factor;
            v.z *= factor;
        }
    }
}

void MS3D::InitialSetup() {
    if (numJoints == 0)
        return;
    SetupSkeleton();
    UpdateSkeleton();
    RevertPoints();
}

void MS3D::SetupSkeleton() {
    skeleton.reset(new SKELETON_JOINT[numJoints]);
    for (int i = 0; i < numJoints; ++i) {
        MS3D_JOINT& record = joints[i];
        SKELETON_JOINT& joint = skeleton[i];
        record.rotation = ToDegrees(record.rotation);
        joint.flags = record.flags;
        joint.relative.Identity();
        joint.absolute.Identity();
        joint.animTranslation = VECTOR3D();
        joint.bindRotation = record.rotation;
        joint.bindPosition = record.position;
        joint.parent = -1;
        if (record.parentName[0] != '\0') {
            for (int p = 0; p < numJoints; ++p) {
                if (std::strncmp(joints[p].name, record.parentName, kMS3DNameLength) == 0) {
                    joint.parent = p;
                    break;
                }
            }
        }
        joint.numRotationKeys = record.numRotationKeys;
        joint.numTranslationKeys = record.numTranslationKeys;
        joint.rotationKeys =
            CopyKeysToMilliseconds(record.rotationKeys.get(), record.numRotationKeys);
        joint.translationKeys =
            CopyKeysToMilliseconds(record.translationKeys.get(), record.numTranslationKeys);
    }
}

void MS3D::UpdateSkeleton() {
    if (!skeleton)
        return;
    for (int i = 0; i < numJoints; ++i) {
        SKELETON_JOINT& joint = skeleton[i];
        joint.relative = QuatToRotationMatrix(RotationToQuat(joint.bindRotation));
        joint.relative.SetTranslation(joint.bindPosition);
        MATRIX local = joint.animMatrix;
        local.SetTranslation(joint.animTranslation);
        joint.relative = MultiplyMatrix(joint.relative, local);
        // A child listed before its parent uses the parent's pose of the previous pass.
        joint.absolute = joint.parent < 0
                             ? joint.relative
                             : MultiplyMatrix(skeleton[joint.parent].absolute, joint.relative);
    }
}

void MS3D::UpdatePoints() {
    if (!skeleton)
        return;
    for (int i = 0; i < numVertices; ++i) {
        MS3D_VERTEX& v = vertices[i];
        if (v.jointIndex == -1)
            continue;
        const MATRIX& J = skeleton[v.jointIndex].absolute;
        v.position = MatrixTranslatePoint(J, MatrixRotatePoint(J, v.position));
    }
    for (int i = 0; i < numTriangles; ++i) {
        MS3D_TRIANGLE& t = triangles[i];
        for (int c = 0; c < 3; ++c) {
            int joint = vertices[t.vertexIndices[c]].jointIndex;
            if (joint != -1)
                t.normals[c] = MatrixRotatePoint(skeleton[joint].absolute, t.normals[c]);
        }
    }
}

void MS3D::RevertPoints() {
    if (!skeleton)
        return;
    for (int i = 0; i < numVertices; ++i) {
        MS3D_VERTEX& v = vertices[i];
        if (v.jointIndex == -1)
            continue;
        const MATRIX& J = skeleton[v.jointIndex].absolute;
        v.position = MatrixInverseRotatePoint(J, MatrixInverseTranslatePoint(J, v.position));
    }
    for (int i = 0; i < numTriangles; ++i) {
        MS3D_TRIANGLE& t = triangles[i];
        for (int c = 0; c < 3; ++c) {
            int joint = vertices[t.vertexIndices[c]].jointIndex;
            if (joint != -1)
                t.normals[c] = MatrixInverseRotatePoint(skeleton[joint].absolute, t.normals[c]);
        }
    }
}

float MS3D::Frame(int frame) const {
    return static_cast<float>(frame * 1000.0 / animationFps);
}
