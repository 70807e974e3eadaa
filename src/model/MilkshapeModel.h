// A MilkShape 3D model (binary MS3D, versions 3 and 4): its geometry as read, its skeleton
// with keyframed animation (rigid skinning, one joint per vertex) and drawing, immediate or
// from vertex arrays.
//
// Conventions:
// - Counts are u16 as in the file.  Every array is owned by the model (unique_ptr) and is
//   none while empty.  Names keep every byte of their fixed-size file fields (32 or 128, a
//   full field has no terminator) and one more byte, so that they are always terminated.
// - The loader validates every index before the model is filled: vertex indices are below
//   numVertices, group triangle indices below numTriangles, vertex joint indices -1 or below
//   numJoints.  A model that fails any check (or ends early) is left empty.
// - Units: file rotations are Euler radians until InitialSetup turns the joint records into
//   degrees; keyframe times are seconds in the joint records and milliseconds in the
//   skeleton; currentTime, startTime, endTime are milliseconds; Animate takes seconds.
// - Vertex spaces: after loading, model space.  After InitialSetup, joint space;
//   UpdatePoints takes them to model space in the current pose, RevertPoints back again.
//   Draw while in model space.  Skinning transforms the one copy in place and allocates
//   nothing.
#pragma once

#include "maths/NiftyMaths.h"

#include <cstdint>
#include <istream>
#include <memory>

struct Texture;

constexpr int kMS3DNameLength = 32;
constexpr int kMS3DFileNameLength = 128;

struct MS3D_VERTEX {
    uint8_t flags = 0;          // not interpreted
    uint8_t referenceCount = 0; // not interpreted
    int8_t jointIndex = -1;     // joint the vertex follows, -1 for none
    VECTOR3D position;
};

struct MS3D_TRIANGLE {
    uint16_t flags = 0; // not interpreted
    uint16_t vertexIndices[3] = {0, 0, 0};
    VECTOR3D normals[3];        // one per corner
    float s[3] = {0, 0, 0};     // texture coordinate per corner
    float t[3] = {0, 0, 0};     // texture coordinate per corner, running down the image
    uint8_t smoothingGroup = 0; // not interpreted
    uint8_t groupIndex = 0;     // not interpreted
};

struct MS3D_GROUP {
    uint8_t flags = 0; // not interpreted
    char name[kMS3DNameLength + 1] = {};
    uint16_t numTriangles = 0;
    std::unique_ptr<uint16_t[]> triangleIndices; // numTriangles entries, or none
    int8_t materialIndex = -1; // material, and texture index in the model's package; -1 none
};

struct MS3D_MATERIAL {
    char name[kMS3DNameLength + 1] = {};
    float ambient[4] = {0, 0, 0, 0};
    float diffuse[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float emissive[4] = {0, 0, 0, 0};
    float shininess = 0;
    float transparency = 0;
    int8_t mode = 0;
    char texture[kMS3DFileNameLength + 1] = {};
    char alphaMap[kMS3DFileNameLength + 1] = {};
};

struct MS3D_KEYFRAME {
    float time = 0; // seconds in a joint record, milliseconds in a SKELETON_JOINT
    VECTOR3D value; // Euler radians (rotation keys) or an offset (translation keys)
};

struct MS3D_JOINT {
    uint8_t flags = 0;
    char name[kMS3DNameLength + 1] = {};
    char parentName[kMS3DNameLength + 1] = {}; // empty for a root joint
    VECTOR3D rotation;                         // Euler radians as read; degrees after InitialSetup
    VECTOR3D position;
    uint16_t numRotationKeys = 0;
    uint16_t numTranslationKeys = 0;
    std::unique_ptr<MS3D_KEYFRAME[]> rotationKeys;
    std::unique_ptr<MS3D_KEYFRAME[]> translationKeys;
};

// Run-time joint: bind pose, keys in milliseconds, current animated pose and matrices.
struct SKELETON_JOINT {
    int32_t parent = -1; // parent joint index, -1 for a root
    uint8_t flags = 0;
    VECTOR3D bindRotation;    // Euler degrees
    VECTOR3D bindPosition;    // relative to the parent
    VECTOR3D animTranslation; // applied on top of the bind pose
    MATRIX relative;          // transform relative to the parent
    MATRIX absolute;          // transform in model space
    int32_t numRotationKeys = 0;
    int32_t numTranslationKeys = 0;
    std::unique_ptr<MS3D_KEYFRAME[]> rotationKeys;    // time ms, value Euler radians
    std::unique_ptr<MS3D_KEYFRAME[]> translationKeys; // time ms, value an offset
    int32_t translationKeyIndex = 0; // where the next translation key search starts
    int32_t rotationKeyIndex = 0;    // where the next rotation key search starts
    int32_t lastRotationKeyIndex = -1;
    QUAT animRotation;
    MATRIX animMatrix;
    QUAT blendFromRotation;
    VECTOR3D blendFromTranslation;
};

class MS3D {
  public:
    MS3D() = default;
    MS3D(const MS3D&) = delete;
    MS3D& operator=(const MS3D&) = delete;

    // ---- Loading (on an empty model; loading twice into one object is not done) ----
    // Reads one MS3D image from the stream's current position; the stream stays open.
    // False (message to ERRORCLOSE, model left empty) for a bad magic or version, data that
    // ends early or broken indices.
    bool LoadFromFStream(std::istream* stream);
    // The same from `size` bytes in memory (the image may be followed by other data); `used`,
    // if given, receives how many bytes the model took (on a failure, how far it got).
    bool LoadFromMemory(const unsigned char* data, size_t size, size_t* used = nullptr);
    // The same for a free-standing file, opened and closed here; false also when the file
    // cannot be opened.
    bool Load(const char* path);
    // After loading, before InitialSetup: scales vertex and joint positions and translation
    // key values by `factor`.
    void Scale(float factor);
    // After loading (and Scale): builds the skeleton in its bind pose and moves vertices and
    // normals into joint space.  Does nothing for a model without joints.
    void InitialSetup();

    // ---- Skeleton and animation (after InitialSetup; all do nothing without a skeleton) ----
    // Per frame, in this order: RevertPoints, Animate, UpdateSkeleton, UpdatePoints.
    void SetupSkeleton();
    void UpdateSkeleton();
    // Joint space -> model space in the current pose, in place.
    void UpdatePoints();
    // Exactly undoes the previous UpdatePoints, in place.
    void RevertPoints();
    // Chooses frames start..end played at `speed` ms per second; with `blend`, first eases
    // over half a second from the current pose to the range's first key.  Call before the
    // first Animate.
    void SetAnimation(double startFrame, double endFrame, double speed, bool loop, bool blend);
    // Advances by `elapsed` seconds and sets every joint's animated rotation and translation.
    void Animate(double elapsed);
    // Back to the start of the range.
    void RestartAnim();
    // frame * 1000 / animationFps, in milliseconds.
    float Frame(int frame) const;

    // ---- Drawing (OpenGL context current; no state is enabled or disabled, except the
    //      client arrays that drawing from arrays enables and disables again) ----
    // Every group in index order, one GL_TRIANGLES primitive each.
    void Render();
    // As Render, binding texture materialIndex (texture 0 of OpenGL for -1) before each
    // group; `textures` must hold more entries than every group's materialIndex (whoever
    // draws with an array checks MaterialsFit once).  With no array, the same as Render().
    void Render(Texture* textures);
    // One group; an index outside 0..numGroups-1 draws nothing and makes no OpenGL call.
    void DrawGroup(int group);
    void DrawGroup(int group, Texture* textures);
    // True when every group's material is -1 (none) or names one of `textureCount` textures.
    bool MaterialsFit(int textureCount) const;
    // For a model drawn several times per pose: keeps each group's distinct corners
    // (position, normal, texture coordinate), refilled by every UpdatePoints, and draws from
    // them (one indexed draw per group) while they hold the current pose; between RevertPoints
    // (or Scale) and the next UpdatePoints drawing is immediate again.  The pictures are the
    // same either way.  Call once after InitialSetup, when only skinning changes vertices and
    // normals any more: corners found equal here are filled from one of them, and skinning
    // moves a normal once for all corners of one joint that share it.  False when memory runs
    // out (drawing then stays immediate).
    bool UseDrawArrays();

    // ---- Data (as read; see the header comment for the invariants) ----
    uint16_t numVertices = 0;
    std::unique_ptr<MS3D_VERTEX[]> vertices;
    uint16_t numTriangles = 0;
    std::unique_ptr<MS3D_TRIANGLE[]> triangles;
    uint16_t numGroups = 0;
    std::unique_ptr<MS3D_GROUP[]> groups;
    uint16_t numMaterials = 0;
    std::unique_ptr<MS3D_MATERIAL[]> materials;
    uint16_t numJoints = 0;
    std::unique_ptr<MS3D_JOINT[]> joints;
    std::unique_ptr<SKELETON_JOINT[]> skeleton; // numJoints entries after InitialSetup

    int32_t totalFrames = 0; // from the file; not interpreted
    float animationFps = 0;  // from the file

    // Animation state; times in milliseconds.
    float currentTime = 0;
    bool loop = true;
    float speed = 1000; // milliseconds of animation per second
    float startTime = 0;
    float endTime = 0;
    bool blending = false;
    float blendFactor = 0; // 0 to 1

  private:
    // One distinct triangle corner as the arrays hold it.
    struct DrawVertex {
        float s, t;
        float nx, ny, nz;
        float x, y, z;
    };
    // Where a group lies in the arrays.
    struct DrawRange {
        int32_t firstIndex = 0;  // into drawIndices
        int32_t indexCount = 0;  // 3 per triangle
        int32_t firstVertex = 0; // into drawVertices
        int32_t vertexCount = 0;
    };
    // Corners of a group with the same vertex, normal and texture coordinate share one entry:
    // skinning moves them alike, so they stay the same in every pose.
    std::unique_ptr<DrawVertex[]> drawVertices; // each group's distinct corners, group by group
    std::unique_ptr<uint32_t[]> drawSources;    // per entry: triangle * 3 + corner it copies
    std::unique_ptr<uint32_t[]> drawIndices;    // every corner's entry, group by group
    std::unique_ptr<DrawRange[]> drawRanges;    // one per group
    int32_t drawVertexCount = 0;                // entries of drawVertices and drawSources
    // Per corner (triangle * 3 + corner): the first corner with the same joint and normal, whose
    // skinned normal it shares; kept with the arrays, none otherwise.
    std::unique_ptr<uint32_t[]> normalSources;
    bool drawArraysCurrent = false; // drawVertices hold the current pose

    // Copies the current corners into drawVertices (when kept) and marks them current.
    void FillDrawArrays();
    // One valid group's triangles as one GL_TRIANGLES primitive.
    void DrawGroupGeometry(int group);
    // The same from drawVertices.
    void DrawGroupArrays(int group);
    // Binds the group's material texture, or none for material -1.
    void BindGroupTexture(int group, Texture* textures);
    // Animate while easing into a new range; the clock stands.
    void AnimateBlend(double elapsed);
    // Animate otherwise: advances the clock and interpolates the keys.
    void AnimatePlay(double elapsed);
};
