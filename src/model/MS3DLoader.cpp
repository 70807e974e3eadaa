// Reading MS3D files: read everything into a staging model, check the index invariants, then
// hand the arrays to the real model, which therefore stays empty on any failure.
#include "model/MilkshapeModel.h"

#include "diag/Diag.h"

#include <cstring>
#include <fstream>
#include <string>

namespace {

const char kMagic[10] = {'M', 'S', '3', 'D', '0', '0', '0', '0', '0', '0'};
const char* const kCannotOpen = "Coun't open the damn MS3D file!";
const char* const kNotValid = "Not a valid MS3D file!";
const char* const kEndsEarly = "The MS3D file ends early!";
const char* const kBadIndex = "The MS3D file holds an index out of range!";

// Little-endian reads from a byte span, bounds-checked; after the first short read every read
// fails.  The whole image is in memory: a field costs a copy, not a call into a stream.
class Reader {
  public:
    Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool Bytes(void* into, size_t count) {
        if (!ok_ || size_ - used_ < count) {
            ok_ = false;
            return false;
        }
        std::memcpy(into, data_ + used_, count);
        used_ += count;
        return true;
    }
    size_t used() const { return used_; }
    bool ranShort() const { return !ok_; }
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
    const unsigned char* data_;
    size_t size_;
    size_t used_ = 0;
    bool ok_ = true;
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

// Checks and stages everything before the model takes it over: it stays empty on a failure.
bool Parse(Reader& in, MS3D* model) {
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

    model->numVertices = staged.numVertices;
    model->vertices = std::move(staged.vertices);
    model->numTriangles = staged.numTriangles;
    model->triangles = std::move(staged.triangles);
    model->numGroups = staged.numGroups;
    model->groups = std::move(staged.groups);
    model->numMaterials = staged.numMaterials;
    model->materials = std::move(staged.materials);
    model->numJoints = staged.numJoints;
    model->joints = std::move(staged.joints);
    model->animationFps = staged.animationFps;
    model->totalFrames = staged.totalFrames;
    return true;
}

} // namespace

bool MS3D::LoadFromMemory(const unsigned char* data, size_t size, size_t* used) {
    Reader in(data, data ? size : 0);
    const bool ok = Parse(in, this);
    if (used)
        *used = in.used();
    return ok;
}

bool MS3D::LoadFromFStream(std::istream* stream) {
    if (!stream || !stream->good()) {
        ERRORCLOSE(kNotValid);
        return false;
    }
    // The rest of the stream in one piece, then the stream is put just past what the model
    // used, and left failed when the model ran past its end, as a short read leaves it.
    const std::streampos start = stream->tellg();
    std::string bytes;
    char chunk[65536];
    std::streamsize got;
    while ((got = stream->rdbuf()->sgetn(chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(got));
    Reader in(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const bool ok = Parse(in, this);
    if (in.ranShort() || start == std::streampos(-1))
        stream->setstate(std::ios::eofbit | std::ios::failbit);
    else
        stream->seekg(start + static_cast<std::streamoff>(in.used()));
    return ok;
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
