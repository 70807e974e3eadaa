#include "WorldTestData.h"

#include "assets/ResWriter.h"
#include "assets/TGAWriter.h"

#include <cmath>
#include <cstdint>
#include <fstream>

namespace worldtest {

void AddBoxGroup(MS3DModelDesc* model, const BoxSpec& box) {
    const uint16_t base = static_cast<uint16_t>(model->vertices.size());
    for (int i = 0; i < 8; ++i) {
        MS3DModelDesc::Vertex v;
        v.position = VECTOR3D((i & 1) ? box.hi.x : box.lo.x, (i & 2) ? box.hi.y : box.lo.y,
                              (i & 4) ? box.hi.z : box.lo.z);
        model->vertices.push_back(v);
    }
    static const uint16_t kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                          {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    MS3DModelDesc::Group group;
    group.name = "box";
    group.materialIndex = static_cast<int8_t>(box.materialIndex);
    for (const auto& f : kFaces) {
        for (const auto& tri : {std::array<uint16_t, 3>{f[0], f[1], f[2]},
                                std::array<uint16_t, 3>{f[0], f[2], f[3]}}) {
            MS3DModelDesc::Triangle t;
            for (int c = 0; c < 3; ++c) {
                t.vertexIndices[c] = static_cast<uint16_t>(base + tri[c]);
                t.normals[c] = VECTOR3D(0, 1, 0);
            }
            t.s = {0, 1, 1};
            t.t = {0, 0, 1};
            group.triangles.push_back(static_cast<uint16_t>(model->triangles.size()));
            model->triangles.push_back(t);
        }
    }
    model->groups.push_back(group);
}

bool WritePackage(const std::string& path, const MS3DModelDesc& model, int textureCount) {
    std::vector<unsigned char> bytes;
    if (!EncodeMS3D(model, &bytes))
        return false;
    ResWriter writer;
    writer.AddLump(bytes);
    const std::vector<unsigned char> pixels(4 * 4 * 3, 200);
    for (int i = 0; i < textureCount; ++i)
        writer.AddLump(EncodeTGA(pixels, 4, 4, 24, false), 1, 0);
    return writer.WriteFile(path);
}

namespace {

void AddMaterials(MS3DModelDesc* model, int count) {
    for (int i = 0; i < count; ++i) {
        MS3DModelDesc::Material m;
        m.name = "m" + std::to_string(i);
        model->materials.push_back(m);
    }
}

} // namespace

bool WriteCity(const std::string& dir, const std::vector<BoxSpec>& groups, int textureCount) {
    MS3DModelDesc model;
    for (const BoxSpec& b : groups)
        AddBoxGroup(&model, b);
    AddMaterials(&model, textureCount);
    return WritePackage(dir + "/c.qpk", model, textureCount);
}

bool WriteSky(const std::string& dir) {
    MS3DModelDesc model;
    AddBoxGroup(&model, {{-1, -1, -1}, {1, 1, 1}, 0});
    AddMaterials(&model, 1);
    return WritePackage(dir + "/b1.qpk", model, 1);
}

bool WriteSleigh(const std::string& dir) {
    MS3DModelDesc model;
    AddBoxGroup(&model, {{-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0});
    AddBoxGroup(&model, {{-0.2f, 1, 0.3f}, {0.2f, 1.5f, 0.8f}, 0});
    AddBoxGroup(&model, {{-0.8f, 0, -2}, {0.8f, 0.6f, -1}, 0});
    for (auto& v : model.vertices)
        v.jointIndex = 0;
    MS3DModelDesc::Joint joint;
    joint.name = "root";
    joint.rotationKeys = {{0.0f, {0, 0, 0}}, {0.6f, {0.3f, 0, 0}}, {1.25f, {0, 0, 0}}};
    joint.translationKeys = {{0.0f, {0, 0, 0}}, {1.25f, {0, 0.2f, 0}}};
    model.joints.push_back(joint);
    model.totalFrames = 30;
    AddMaterials(&model, 1);
    return WritePackage(dir + "/s.qpk", model, 1);
}

namespace {

void Put32(std::ofstream& f, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f.put(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::ofstream& f, uint16_t v) {
    f.put(static_cast<char>(v & 0xff));
    f.put(static_cast<char>(v >> 8));
}

bool WriteWav8(const std::string& path, int rate, int frames) {
    std::ofstream f(path, std::ios::binary);
    f.write("RIFF", 4);
    Put32(f, 36 + frames);
    f.write("WAVEfmt ", 8);
    Put32(f, 16);
    Put16(f, 1); // PCM
    Put16(f, 1); // mono
    Put32(f, rate);
    Put32(f, rate);
    Put16(f, 1);
    Put16(f, 8);
    f.write("data", 4);
    Put32(f, frames);
    for (int i = 0; i < frames; ++i)
        f.put(static_cast<char>(128 + 40 * std::sin(i * 0.1)));
    return static_cast<bool>(f);
}

} // namespace

bool WriteSounds(const std::string& dir, const std::string& skip) {
    // Three seconds each: a voice that had already ended on a loaded machine would read as
    // never started.
    for (const char* name : {"bells.wav", "hohoho.wav", "wind.wav"})
        if (skip != name && !WriteWav8(dir + "/" + name, 11025, 3 * 11025))
            return false;
    return true;
}

} // namespace worldtest

#include <cstdlib>

namespace worldtest {

BUILDING_BOX Box(VECTOR3D lo, VECTOR3D hi) {
    BUILDING_BOX b;
    b.minCorner = lo;
    b.maxCorner = hi;
    b.centre = VECTOR3D((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    return b;
}

BareWorld::BareWorld(const std::vector<BUILDING_BOX>& boxes) {
    settings.WANTSOUND = false;
    world.settings = &settings;
    world.city = new ONECITY();
    world.sleigh = new ONESLEIGH();
    world.sleigh->pos = VECTOR3D(0, 100, 0);
    world.sleigh->dir = VECTOR3D(0, 0, 1);
    world.sleigh->target = world.sleigh->dest = VECTOR3D(0, 100, 300);
    SetBoxes(boxes);
}

void BareWorld::SetBoxes(const std::vector<BUILDING_BOX>& boxes) {
    ONECITY* city = world.city;
    delete[] city->buildings;
    city->numBuildings = static_cast<int32_t>(boxes.size());
    city->buildings = new BUILDING_BOX[boxes.size()];
    for (size_t i = 0; i < boxes.size(); ++i)
        city->buildings[i] = boxes[i];
}

unsigned SeedForFirstView(int mode, unsigned from) {
    for (unsigned seed = from;; ++seed) {
        srand(seed);
        if (rand() % 5 == mode)
            return seed;
    }
}

} // namespace worldtest
