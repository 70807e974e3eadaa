// Writes binary MS3D files (version 4, the layout the loader reads) from a plain description,
// for the content baker and the tests.
//
// Build an MS3DModelDesc with push_back and brace initialisers, e.g.
//   MS3DModelDesc d;
//   d.vertices.push_back({{0, 0, 0}});                       // position, joint -1
//   d.triangles.push_back({{0, 1, 2}, {n, n, n}, {0, 1, 0}, {0, 0, 1}});
//   d.groups.push_back({"body", {0}, 0});                    // name, triangles, material
//   d.materials.push_back({"bark"});
//   d.joints.push_back({"root", "", {0, 0, 0}, {0, 0, 0}, {{0.0f, {0, 0, 0}}}, {}});
// Units are those of the file: joint rotations and rotation keys in Euler radians, key times
// in seconds.  Nothing after the joints (comments, vertex weights) is written.
#pragma once

#include "maths/NiftyMaths.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class MS3D;

struct MS3DModelDesc {
    struct Vertex {
        VECTOR3D position{};
        int8_t jointIndex = -1; // -1 for none, else an index into `joints`
        uint8_t flags = 0;
        uint8_t referenceCount = 0;
    };
    struct Triangle {
        std::array<uint16_t, 3> vertexIndices{}; // into `vertices`
        std::array<VECTOR3D, 3> normals{};       // one per corner
        std::array<float, 3> s{};                // texture coordinate per corner
        std::array<float, 3> t{};                // texture coordinate per corner, 0 = top row
        uint8_t smoothingGroup = 1;
        uint8_t groupIndex = 0;
        uint16_t flags = 0;
    };
    struct Group {
        std::string name{};                // at most 31 bytes
        std::vector<uint16_t> triangles{}; // into `triangles`
        int8_t materialIndex = -1;         // -1 for none
        uint8_t flags = 0;
    };
    struct Material {
        std::string name{}; // at most 31 bytes
        std::array<float, 4> ambient{0.2f, 0.2f, 0.2f, 1.0f};
        std::array<float, 4> diffuse{0.8f, 0.8f, 0.8f, 1.0f};
        std::array<float, 4> specular{0.0f, 0.0f, 0.0f, 1.0f};
        std::array<float, 4> emissive{0.0f, 0.0f, 0.0f, 1.0f};
        float shininess = 0.0f;
        float transparency = 1.0f;
        int8_t mode = 0;
        std::string texture{};  // at most 127 bytes
        std::string alphaMap{}; // at most 127 bytes
    };
    struct Key {
        float time = 0.0f; // seconds
        VECTOR3D value{};  // Euler radians (rotation) or an offset (translation)
    };
    struct Joint {
        std::string name{};       // at most 31 bytes
        std::string parentName{}; // empty for a root; at most 31 bytes
        VECTOR3D rotation{};      // Euler radians
        VECTOR3D position{};      // relative to the parent
        std::vector<Key> rotationKeys{};
        std::vector<Key> translationKeys{};
        uint8_t flags = 8;
    };

    std::vector<Vertex> vertices{};
    std::vector<Triangle> triangles{};
    std::vector<Group> groups{};
    std::vector<Material> materials{};
    std::vector<Joint> joints{};
    float animationFps = 24.0f;
    float currentTime = 0.0f;
    int32_t totalFrames = 0;
};

// Any time.  The file's bytes in `*out`.  False, with the reason in `*error` (when given) and
// `*out` untouched, when a count exceeds 65535, an index is out of range (the loader's
// invariants) or a name does not fit its field.
bool EncodeMS3D(const MS3DModelDesc& model, std::vector<unsigned char>* out,
                std::string* error = nullptr);

// As EncodeMS3D, written to `path`; false also when the file cannot be written in full.
bool WriteMS3DFile(const MS3DModelDesc& model, const std::string& path,
                   std::string* error = nullptr);

// On a loaded model that has not been set up (joint rotations still radians): the description
// that EncodeMS3D turns back into the same file (names as stored, key times in seconds).
MS3DModelDesc DescribeMS3D(const MS3D& model);
