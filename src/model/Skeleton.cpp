// Scaling, the skeleton built from the joint records, and rigid skinning in place.
#include "model/EulerDegrees.h"
#include "model/MilkshapeModel.h"

#include <cstring>

namespace {

// A copy of a joint record's keys with times turned from seconds into milliseconds.
std::unique_ptr<MS3D_KEYFRAME[]> CopyKeysToMilliseconds(const MS3D_KEYFRAME* keys, int count) {
    std::unique_ptr<MS3D_KEYFRAME[]> copy(new MS3D_KEYFRAME[count]);
    for (int k = 0; k < count; ++k) {
        copy[k].time = keys[k].time * 1000.0f;
        copy[k].value = keys[k].value;
    }
    return copy;
}

// Moves every vertex that follows a joint, and every corner normal of such a vertex, with
// that joint's model-space matrix; the two skinning directions differ only in the moves.
// With normalSources (per corner, triangle * 3 + corner), a corner whose source is an earlier
// corner with the same joint and normal takes that one's result instead of computing it again.
template <typename MovePoint, typename MoveNormal>
void SkinInPlace(MS3D& m, const uint32_t* normalSources, MovePoint movePoint,
                 MoveNormal moveNormal) {
    for (int i = 0; i < m.numVertices; ++i) {
        MS3D_VERTEX& v = m.vertices[i];
        if (v.jointIndex != -1)
            v.position = movePoint(m.skeleton[v.jointIndex].absolute, v.position);
    }
    for (int i = 0; i < m.numTriangles; ++i) {
        MS3D_TRIANGLE& t = m.triangles[i];
        for (int c = 0; c < 3; ++c) {
            const int joint = m.vertices[t.vertexIndices[c]].jointIndex;
            if (joint == -1)
                continue;
            const uint32_t corner = static_cast<uint32_t>(i * 3 + c);
            const uint32_t source = normalSources ? normalSources[corner] : corner;
            if (source != corner)
                t.normals[c] = m.triangles[source / 3].normals[source % 3];
            else
                t.normals[c] = moveNormal(m.skeleton[joint].absolute, t.normals[c]);
        }
    }
}

} // namespace

void MS3D::Scale(float factor) {
    for (int i = 0; i < numVertices; ++i) {
        VECTOR3D& p = vertices[i].position;
        p.x *= factor;
        p.y *= factor;
        p.z *= factor;
    }
    drawArraysCurrent = false;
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
        record.rotation = RadiansToDegrees(record.rotation);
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
    if (!skeleton) {
        FillDrawArrays();
        return;
    }
    SkinInPlace(
        *this, normalSources.get(),
        [](const MATRIX& J, VECTOR3D p) {
            return MatrixTranslatePoint(J, MatrixRotatePoint(J, p));
        },
        [](const MATRIX& J, VECTOR3D n) { return MatrixRotatePoint(J, n); });
    FillDrawArrays();
}

void MS3D::RevertPoints() {
    if (!skeleton)
        return;
    drawArraysCurrent = false;
    SkinInPlace(
        *this, normalSources.get(),
        [](const MATRIX& J, VECTOR3D p) {
            return MatrixInverseRotatePoint(J, MatrixInverseTranslatePoint(J, p));
        },
        [](const MATRIX& J, VECTOR3D n) { return MatrixInverseRotatePoint(J, n); });
}

float MS3D::Frame(int frame) const {
    return static_cast<float>(frame * 1000.0 / animationFps);
}
