// Small models for the model tests, built with the MS3D writer.
#pragma once

#include "model/MS3DWriter.h"
#include "model/MilkshapeModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace modeltest {

constexpr float kHalfPi = 1.57079632679f;

inline std::string ToString(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Loads `bytes` as a free-standing MS3D image from memory, as packages are loaded.
inline bool LoadBytes(MS3D* model, const std::vector<unsigned char>& bytes) {
    return model->LoadFromMemory(bytes.data(), bytes.size());
}

inline std::vector<unsigned char> Encode(const MS3DModelDesc& desc) {
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(EncodeMS3D(desc, &bytes, &error)) << error;
    return bytes;
}

// A triangle with the same normal at every corner and simple texture coordinates.
inline MS3DModelDesc::Triangle Tri(uint16_t a, uint16_t b, uint16_t c, VECTOR3D n = {0, 0, 1}) {
    MS3DModelDesc::Triangle t;
    t.vertexIndices = {a, b, c};
    t.normals = {n, n, n};
    t.s = {0.0f, 1.0f, 0.0f};
    t.t = {0.0f, 0.0f, 0.25f};
    return t;
}

// Two joints: "root" at the origin with translation keys 0 s (0,0,0) and 1 s (10,0,0) and
// rotation keys 0 s (0,0,0) and 1 s (0,0,90 degrees); "child" 5 units up, translation keys
// 0.5 s (0,0,1) and 1 s (0,0,3) and one rotation key at 0.5 s of 90 degrees about x.
// Vertex 0 (1,0,0) follows root, vertex 1 (0,6,0) follows child, vertex 2 (2,2,2) no joint.
// 1 frame per second, so frame numbers are seconds.
inline MS3DModelDesc TwoJointModel() {
    MS3DModelDesc d;
    d.vertices.push_back({{1, 0, 0}, 0});
    d.vertices.push_back({{0, 6, 0}, 1});
    d.vertices.push_back({{2, 2, 2}, -1});
    d.triangles.push_back(Tri(0, 1, 2, {1, 0, 0}));
    d.groups.push_back({"body", {0}, -1});
    d.animationFps = 1.0f;
    d.totalFrames = 1;
    MS3DModelDesc::Joint root;
    root.name = "root";
    root.translationKeys = {{0.0f, {0, 0, 0}}, {1.0f, {10, 0, 0}}};
    root.rotationKeys = {{0.0f, {0, 0, 0}}, {1.0f, {0, 0, kHalfPi}}};
    MS3DModelDesc::Joint child;
    child.name = "child";
    child.parentName = "root";
    child.position = {0, 5, 0};
    child.translationKeys = {{0.5f, {0, 0, 1}}, {1.0f, {0, 0, 3}}};
    child.rotationKeys = {{0.5f, {kHalfPi, 0, 0}}};
    d.joints = {root, child};
    return d;
}

} // namespace modeltest
