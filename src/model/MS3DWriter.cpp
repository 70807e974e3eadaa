// Encoding of version-4 MS3D files: check the description against the loader's invariants,
// then write the fields in file order, little-endian.
#include "model/MS3DWriter.h"

#include "assets/WriteBytes.h"
#include "model/MilkshapeModel.h"

#include <cstring>

namespace {

class Out {
  public:
    explicit Out(std::vector<unsigned char>* bytes) : bytes_(bytes) {}
    void U8(uint8_t v) { bytes_->push_back(v); }
    void I8(int8_t v) { bytes_->push_back(static_cast<unsigned char>(v)); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v & 0xff));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            U8(static_cast<uint8_t>((v >> shift) & 0xff));
    }
    void I32(int32_t v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void Vector(VECTOR3D v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    template <size_t N> void Floats(const std::array<float, N>& v) {
        for (float f : v)
            F32(f);
    }
    // A zero-padded fixed-size field; the caller has checked that the text fits.
    void Name(const std::string& text, size_t size) {
        for (size_t i = 0; i < size; ++i)
            U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }

  private:
    std::vector<unsigned char>* bytes_;
};

bool Fail(std::string* error, const std::string& reason) {
    if (error)
        *error = reason;
    return false;
}

// A name may fill its whole field, without a terminator.
bool NameFits(const std::string& text, size_t field) {
    return text.size() <= field && text.find('\0') == std::string::npos;
}

bool Check(const MS3DModelDesc& m, std::string* error) {
    const size_t kMaxCount = 65535;
    if (m.vertices.size() > kMaxCount || m.triangles.size() > kMaxCount ||
        m.groups.size() > kMaxCount || m.materials.size() > kMaxCount ||
        m.joints.size() > kMaxCount)
        return Fail(error, "more than 65535 records of one kind");
    for (const auto& v : m.vertices)
        if (v.jointIndex != -1 && (v.jointIndex < 0 || size_t(v.jointIndex) >= m.joints.size()))
            return Fail(error, "vertex joint index out of range");
    for (const auto& t : m.triangles)
        for (uint16_t index : t.vertexIndices)
            if (index >= m.vertices.size())
                return Fail(error, "triangle vertex index out of range");
    for (const auto& g : m.groups) {
        if (!NameFits(g.name, kMS3DNameLength))
            return Fail(error, "group name too long: " + g.name);
        if (g.triangles.size() > kMaxCount)
            return Fail(error, "group with more than 65535 triangles: " + g.name);
        for (uint16_t index : g.triangles)
            if (index >= m.triangles.size())
                return Fail(error, "group triangle index out of range: " + g.name);
    }
    for (const auto& mat : m.materials)
        if (!NameFits(mat.name, kMS3DNameLength) || !NameFits(mat.texture, kMS3DFileNameLength) ||
            !NameFits(mat.alphaMap, kMS3DFileNameLength))
            return Fail(error, "material name too long: " + mat.name);
    for (const auto& j : m.joints) {
        if (!NameFits(j.name, kMS3DNameLength) || !NameFits(j.parentName, kMS3DNameLength))
            return Fail(error, "joint name too long: " + j.name);
        if (j.rotationKeys.size() > kMaxCount || j.translationKeys.size() > kMaxCount)
            return Fail(error, "joint with more than 65535 keys: " + j.name);
    }
    return true;
}

void WriteKeys(Out& out, const std::vector<MS3DModelDesc::Key>& keys) {
    for (const auto& k : keys) {
        out.F32(k.time);
        out.Vector(k.value);
    }
}

void Encode(const MS3DModelDesc& m, Out& out) {
    out.Name("MS3D000000", 10);
    out.I32(4);

    out.U16(static_cast<uint16_t>(m.vertices.size()));
    for (const auto& v : m.vertices) {
        out.U8(v.flags);
        out.Vector(v.position);
        out.I8(v.jointIndex);
        out.U8(v.referenceCount);
    }

    out.U16(static_cast<uint16_t>(m.triangles.size()));
    for (const auto& t : m.triangles) {
        out.U16(t.flags);
        for (uint16_t index : t.vertexIndices)
            out.U16(index);
        for (const VECTOR3D& n : t.normals)
            out.Vector(n);
        out.Floats(t.s);
        out.Floats(t.t);
        out.U8(t.smoothingGroup);
        out.U8(t.groupIndex);
    }

    out.U16(static_cast<uint16_t>(m.groups.size()));
    for (const auto& g : m.groups) {
        out.U8(g.flags);
        out.Name(g.name, kMS3DNameLength);
        out.U16(static_cast<uint16_t>(g.triangles.size()));
        for (uint16_t index : g.triangles)
            out.U16(index);
        out.I8(g.materialIndex);
    }

    out.U16(static_cast<uint16_t>(m.materials.size()));
    for (const auto& mat : m.materials) {
        out.Name(mat.name, kMS3DNameLength);
        out.Floats(mat.ambient);
        out.Floats(mat.diffuse);
        out.Floats(mat.specular);
        out.Floats(mat.emissive);
        out.F32(mat.shininess);
        out.F32(mat.transparency);
        out.I8(mat.mode);
        out.Name(mat.texture, kMS3DFileNameLength);
        out.Name(mat.alphaMap, kMS3DFileNameLength);
    }

    out.F32(m.animationFps);
    out.F32(m.currentTime);
    out.I32(m.totalFrames);

    out.U16(static_cast<uint16_t>(m.joints.size()));
    for (const auto& j : m.joints) {
        out.U8(j.flags);
        out.Name(j.name, kMS3DNameLength);
        out.Name(j.parentName, kMS3DNameLength);
        out.Vector(j.rotation);
        out.Vector(j.position);
        out.U16(static_cast<uint16_t>(j.rotationKeys.size()));
        out.U16(static_cast<uint16_t>(j.translationKeys.size()));
        WriteKeys(out, j.rotationKeys);
        WriteKeys(out, j.translationKeys);
    }
}

std::vector<MS3DModelDesc::Key> DescribeKeys(const MS3D_KEYFRAME* keys, int count) {
    std::vector<MS3DModelDesc::Key> out;
    for (int k = 0; k < count; ++k)
        out.push_back({keys[k].time, keys[k].value});
    return out;
}

template <size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

template <size_t N> std::array<float, N> ToArray(const float (&v)[N]) {
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = v[i];
    return out;
}

} // namespace

bool EncodeMS3D(const MS3DModelDesc& model, std::vector<unsigned char>* out, std::string* error) {
    if (!out)
        return Fail(error, "no output buffer");
    if (!Check(model, error))
        return false;
    std::vector<unsigned char> bytes;
    Out writer(&bytes);
    Encode(model, writer);
    out->swap(bytes);
    return true;
}

bool WriteMS3DFile(const MS3DModelDesc& model, const std::string& path, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!EncodeMS3D(model, &bytes, error))
        return false;
    if (!WriteBytesToFile(path, bytes))
        return Fail(error, "cannot write " + path);
    return true;
}

MS3DModelDesc DescribeMS3D(const MS3D& m) {
    MS3DModelDesc d;
    for (int i = 0; i < m.numVertices; ++i) {
        const MS3D_VERTEX& v = m.vertices[i];
        d.vertices.push_back({v.position, v.jointIndex, v.flags, v.referenceCount});
    }
    for (int i = 0; i < m.numTriangles; ++i) {
        const MS3D_TRIANGLE& t = m.triangles[i];
        MS3DModelDesc::Triangle out;
        for (int c = 0; c < 3; ++c) {
            out.vertexIndices[c] = t.vertexIndices[c];
            out.normals[c] = t.normals[c];
            out.s[c] = t.s[c];
            out.t[c] = t.t[c];
        }
        out.smoothingGroup = t.smoothingGroup;
        out.groupIndex = t.groupIndex;
        out.flags = t.flags;
        d.triangles.push_back(out);
    }
    for (int i = 0; i < m.numGroups; ++i) {
        const MS3D_GROUP& g = m.groups[i];
        MS3DModelDesc::Group out;
        out.name = FieldText(g.name);
        out.triangles.assign(g.triangleIndices.get(), g.triangleIndices.get() + g.numTriangles);
        out.materialIndex = g.materialIndex;
        out.flags = g.flags;
        d.groups.push_back(out);
    }
    for (int i = 0; i < m.numMaterials; ++i) {
        const MS3D_MATERIAL& mat = m.materials[i];
        MS3DModelDesc::Material out;
        out.name = FieldText(mat.name);
        out.ambient = ToArray(mat.ambient);
        out.diffuse = ToArray(mat.diffuse);
        out.specular = ToArray(mat.specular);
        out.emissive = ToArray(mat.emissive);
        out.shininess = mat.shininess;
        out.transparency = mat.transparency;
        out.mode = mat.mode;
        out.texture = FieldText(mat.texture);
        out.alphaMap = FieldText(mat.alphaMap);
        d.materials.push_back(out);
    }
    d.animationFps = m.animationFps;
    d.currentTime = 0.0f; // not kept by the loader
    d.totalFrames = m.totalFrames;
    for (int i = 0; i < m.numJoints; ++i) {
        const MS3D_JOINT& j = m.joints[i];
        MS3DModelDesc::Joint out;
        out.name = FieldText(j.name);
        out.parentName = FieldText(j.parentName);
        out.rotation = j.rotation;
        out.position = j.position;
        out.rotationKeys = DescribeKeys(j.rotationKeys.get(), j.numRotationKeys);
        out.translationKeys = DescribeKeys(j.translationKeys.get(), j.numTranslationKeys);
        out.flags = j.flags;
        d.joints.push_back(out);
    }
    return d;
}
