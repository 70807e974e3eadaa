// Reading MS3D files: read everything into a staging model, check the index invariants, then
// hand the arrays to the real model, which therefore stays empty on any failure.
#include "model/MilkshapeModel.h"

#include "diag/Diag.h"

#include <cstring>
#include <fstream>

namespace {

const char kMagic[10] = {'M', 'S', '3', 'D', '0', '0', '0', '0', '0', '0'};
const char* const kCannotOpen = "Coun't open the damn MS3D file!";
const char* const kNotValid = "Not a valid MS3D file!";
const char* const kEndsEarly = "The MS3D file ends early!";
const char* const kBadIndex = "The MS3D file holds an index out of range!";

// Little-endian reads from a stream; after the first short read every read fails, and the
// stream is left failed as a short istream::read would leave it.  A model is read in many
// reads of a few bytes, so they go to the stream buffer directly: the sentry istream::read
// builds for each was a tenth of the program's start-up.
class Reader {
  public:
    explicit Reader(std::istream* stream) : stream_(stream), ok_(stream->good()) {}

    bool Bytes(void* into, size_t count) {
        if (!ok_)
            return false;
        const std::streamsize want = static_cast<std::streamsize>(count);
        ok_ = stream_->rdbuf()->sgetn(static_cast<char*>(into), want) == want;
        if (!ok_)
            stream_->setstate(std::ios::eofbit | std::ios::failbit);
        return ok_;
    }
    bool U8(uint8_t* v) { return Bytes(v, 1); }
    bool I8(int8_t* v) { return Bytes(v, 1); }
    bool U16(uint16_t* v) {
        unsigned char b[2];
        if (!Bytes(b, 2))
            return false;
        *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint32_t* v) {
        unsigned char b[4];
        if (!Bytes(b, 4))
            return false;
        *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool I32(int32_t* v) {
        uint32_t u;
        if (!U32(&u))
            return false;
        std::memcpy(v, &u, 4);
        return true;
    }
    bool F32(float* v) {
        uint32_t u;
        if (!U32(&u))
            return false;
        std::memcpy(v, &u, 4);
        return true;
    }
    bool Floats(float* v, int count) {
        for (int i = 0; i < count; ++i)
            if (!F32(&v[i]))
                return false;
        return true;
    }
    bool Vector(VECTOR3D* v) { return F32(&v->x) && F32(&v->y) && F32(&v->z); }
    // A fixed-size name field of size - 1 bytes, all kept, terminated in memory after them.
    bool Name(char* into, size_t size) {
        if (!Bytes(into, size - 1))
            return false;
        into[size - 1] = '\0';
        return true;
    }

  private:
    std::istream* stream_;
    bool ok_;
};

bool ReadVertices(Reader& in, MS3D* m) {
    if (!in.U16(&m->numVertices))
        return false;
    m->vertices.reset(new MS3D_VERTEX[m->numVertices]);
    for (int i = 0; i < m->numVertices; ++i) {
        MS3D_VERTEX& v = m->vertices[i];
        // The file stores the joint index before the reference count.
        if (!in.U8(&v.flags) || !in.Vector(&v.position) || !in.I8(&v.jointIndex) ||
            !in.U8(&v.referenceCount))
            return false;
    }
    return true;
}

bool ReadTriangles(Reader& in, MS3D* m) {
    if (!in.U16(&m->numTriangles))
        return false;
    m->triangles.reset(new MS3D_TRIANGLE[m->numTriangles]);
    for (int i = 0; i < m->numTriangles; ++i) {
        MS3D_TRIANGLE& t = m->triangles[i];
        if (!in.U16(&t.flags))
            return false;
        for (uint16_t& index : t.vertexIndices)
            if (!in.U16(&index))
                return false;
        for (VECTOR3D& n : t.normals)
            if (!in.Vector(&n))
                return false;
        if (!in.Floats(t.s, 3) || !in.Floats(t.t, 3) || !in.U8(&t.smoothingGroup) ||
            !in.U8(&t.groupIndex))
            return false;
    }
    return true;
}

bool ReadGroups(Reader& in, MS3D* m) {
    if (!in.U16(&m->numGroups))
        return false;
    m->groups.reset(new MS3D_GROUP[m->numGroups]);
    for (int i = 0; i < m->numGroups; ++i) {
        MS3D_GROUP& g = m->groups[i];
        if (!in.U8(&g.flags) || !in.Name(g.name, sizeof g.name) || !in.U16(&g.numTriangles))
            return false;
        g.triangleIndices.reset(new uint16_t[g.numTriangles]);
        for (int k = 0; k < g.numTriangles; ++k)
            if (!in.U16(&g.triangleIndices[k]))
                return false;
        if (!in.I8(&g.materialIndex))
            return false;
    }
    return true;
}

bool ReadMaterials(Reader& in, MS3D* m) {
    if (!in.U16(&m->numMaterials))
        return false;
    m->materials.reset(new MS3D_MATERIAL[m->numMaterials]);
    for (int i = 0; i < m->numMaterials; ++i) {
        MS3D_MATERIAL& mat = m->materials[i];
        if (!in.Name(mat.name, sizeof mat.name) || !in.Floats(mat.ambient, 4) ||
            !in.Floats(mat.diffuse, 4) || !in.Floats(mat.specular, 4) ||
            !in.Floats(mat.emissive, 4) || !in.F32(&mat.shininess) || !in.F32(&mat.transparency) ||
            !in.I8(&mat.mode) || !in.Name(mat.texture, sizeof mat.texture) ||
            !in.Name(mat.alphaMap, sizeof mat.alphaMap))
            return false;
    }
    return true;
}

bool ReadKeys(Reader& in, uint16_t count, std::unique_ptr<MS3D_KEYFRAME[]>* keys) {
    keys->reset(new MS3D_KEYFRAME[count]);
    for (int k = 0; k < count; ++k)
        if (!in.F32(&(*keys)[k].time) || !in.Vector(&(*keys)[k].value))
            return false;
    return true;
}

bool ReadJoints(Reader& in, MS3D* m) {
    if (!in.U16(&m->numJoints))
        return false;
    m->joints.reset(new MS3D_JOINT[m->numJoints]);
    for (int i = 0; i < m->numJoints; ++i) {
        MS3D_JOINT& j = m->joints[i];
        if (!in.U8(&j.flags) || !in.Name(j.name, sizeof j.name) ||
            !in.Name(j.parentName, sizeof j.parentName) || !in.Vector(&j.rotation) ||
            !in.Vector(&j.position) || !in.U16(&j.numRotationKeys) ||
            !in.U16(&j.numTranslationKeys) || !ReadKeys(in, j.numRotationKeys, &j.rotationKeys) ||
            !ReadKeys(in, j.numTranslationKeys, &j.translationKeys))
            return false;
    }
    return true;
}

// Steps after the header, in file order.
bool ReadBody(Reader& in, MS3D* m) {
    float discardedTime;
    return ReadVertices(in, m) && ReadTriangles(in, m) && ReadGroups(in, m) &&
           ReadMaterials(in, m) && in.F32(&m->animationFps) && in.F32(&discardedTime) &&
           in.I32(&m->totalFrames) && ReadJoints(in, m);
}

// The invariants that drawing and skinning rely on.
bool IndicesValid(const MS3D& m) {
    for (int i = 0; i < m.numVertices; ++i) {
        int joint = m.vertices[i].jointIndex;
        if (joint != -1 && (joint < 0 || joint >= m.numJoints))
            return false;
    }
    for (int i = 0; i < m.numTriangles; ++i)
        for (uint16_t index : m.triangles[i].vertexIndices)
            if (index >= m.numVertices)
                return false;
    for (int i = 0; i < m.numGroups; ++i)
        for (int k = 0; k < m.groups[i].numTriangles; ++k)
            if (m.groups[i].triangleIndices[k] >= m.numTriangles)
                return false;
    return true;
}

} // namespace

bool MS3D::LoadFromFStream(std::istream* stream) {
    if (!stream) {
        ERRORCLOSE(kNotValid);
        return false;
    }
    Reader in(stream);
    char magic[10];
    uint32_t version = 0;
    if (!in.Bytes(magic, sizeof magic) || !in.U32(&version) ||
        std::memcmp(magic, kMagic, sizeof magic) != 0 || (version != 3 && version != 4)) {
        ERRORCLOSE(kNotValid);
        return false;
    }

    MS3D staged;
    if (!ReadBody(in, &staged)) {
        ERRORCLOSE(kEndsEarly);
        return false;
    }
    if (!IndicesValid(staged)) {
        ERRORCLOSE(kBadIndex);
        return false;
    }

    numVertices = staged.numVertices;
    vertices = std::move(staged.vertices);
    numTriangles = staged.numTriangles;
    triangles = std::move(staged.triangles);
    numGroups = staged.numGroups;
    groups = std::move(staged.groups);
    numMaterials = staged.numMaterials;
    materials = std::move(staged.materials);
    numJoints = staged.numJoints;
    joints = std::move(staged.joints);
    animationFps = staged.animationFps;
    totalFrames = staged.totalFrames;
    return true;
}

bool MS3D::Load(const char* path) {
    std::ifstream file;
    if (path)
        file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        ERRORCLOSE(kCannotOpen);
        return false;
    }
    return LoadFromFStream(&file);
}
