// The buffer entry points are those of OpenGL 1.5, the multiple-range drawing that of 1.4.
#define GL_GLEXT_PROTOTYPES 1
#include "world/CornerBuffer.h"

#include "model/MilkshapeModel.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstring>
#include <unordered_map>

// Produces three corners per triangle, in its own vertex order, each with its per-corner normal
// and texture coordinates; the vertex indices are used as found.
void AppendTriangleCorners(const MS3D& model, const MS3D_TRIANGLE& tri,
                           std::vector<Corner>& corners) {
    for (int c = 0; c < 3; ++c) {
        const VECTOR3D& n = tri.normals[c];
        // A file t of 0.25 is stored as 0.75.
        const VECTOR3D& p = model.vertices[tri.vertexIndices[c]].position;
        // The file's t runs down from the top, as in immediate drawing.
        corners.push_back({tri.s[c], 1.0f - tri.t[c], n.x, n.y, n.z, p.x, p.y, p.z});
    }
}

// Corners are appended in the group's triangle order, so a group of n triangles adds 3n corners.
void AppendGroupCorners(const MS3D& model, int group, std::vector<Corner>& corners) {
    const MS3D_GROUP& g = model.groups[group];
    for (int i = 0; i < g.numTriangles; ++i)
        AppendTriangleCorners(model, model.triangles[g.triangleIndices[i]], corners);
}

namespace {

// The hash reads the eight floats as raw 32-bit words, so it agrees with CornerBytesEqual: corners
// match only bit for bit, and 0.0 and -0.0 count as different.
struct CornerBytesHash {
    size_t operator()(const Corner& c) const {
        uint32_t words[sizeof(Corner) / 4];
        std::memcpy(words, &c, sizeof words);
        uint64_t h = 1469598103934665603ull; // FNV-1a over the words
        for (const uint32_t w : words)
            h = (h ^ w) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

struct CornerBytesEqual {
    bool operator()(const Corner& a, const Corner& b) const {
        return std::memcmp(&a, &b, sizeof(Corner)) == 0;
    }
};

// The hash and the equality test read the struct's bytes, which is right only while it has no
// padding.
static_assert(sizeof(Corner) == 8 * sizeof(float), "a corner is eight floats, no padding");

// Indices of at most 65536 distinct corners fit in 16 bits: half the driver's memory for them.
void UploadNarrowIndices(const std::vector<uint32_t>& indices) {
    // Each 32-bit index is narrowed by conversion; Upload calls this only when every index is
    // below 65536.
    const std::vector<uint16_t> narrow(indices.begin(), indices.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * sizeof(uint16_t)),
                 narrow.data(), GL_STATIC_DRAW);
}

} // namespace

// Each distinct corner gets an index in order of first appearance: corners A, B, A become distinct
// A, B and indices 0, 1, 0. The indices keep one entry per input corner, so corner k of the input
// is entry k of the index buffer.
void IndexCorners(const std::vector<Corner>& corners, std::vector<Corner>& distinct,
                  std::vector<uint32_t>& indices) {
    distinct.clear();
    indices.clear();
    indices.reserve(corners.size());
    std::unordered_map<Corner, uint32_t, CornerBytesHash, CornerBytesEqual> seen;
    seen.reserve(corners.size());
    for (const Corner& c : corners) {
        // emplace inserts only an unseen corner; for a repeat it returns the earlier entry and its
        // index.
        const auto found = seen.emplace(c, static_cast<uint32_t>(distinct.size()));
        if (found.second)
            distinct.push_back(c);
        indices.push_back(found.first->second);
    }
}

void CornerBuffer::Upload(const std::vector<Corner>& corners, size_t maxRanges) {
    Release();
    // With no corners, both buffer ids stay 0 and offsets_ stays empty, so DrawRanges draws
    // nothing.
    if (corners.empty())
        return;
    std::vector<Corner> distinct;
    std::vector<uint32_t> indices;
    IndexCorners(corners, distinct, indices);

    glGenBuffers(1, &vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(distinct.size() * sizeof(Corner)),
                 distinct.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glGenBuffers(1, &indices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    // Indices run from 0 to distinct.size() - 1, so up to 65536 distinct corners fit in unsigned
    // shorts.
    if (distinct.size() <= 65536) {
        indexType_ = GL_UNSIGNED_SHORT;
        indexSize_ = sizeof(uint16_t);
        UploadNarrowIndices(indices);
    } else {
        indexType_ = GL_UNSIGNED_INT;
        indexSize_ = sizeof(uint32_t);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // One offset is reserved per possible range so that DrawRanges needs no allocation per frame.
    offsets_.assign(maxRanges, nullptr);
}

void CornerBuffer::BindArrays() const {
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const GLsizei stride = sizeof(Corner);
    // With a buffer bound, these pointers are byte offsets into it, with a stride of one Corner.
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Corner, x)));
    glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Corner, nx)));
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Corner, s)));
}

void CornerBuffer::DrawRanges(const int32_t* firsts, const int32_t* counts, int n) {
    // A request for more ranges than Upload allowed for draws nothing rather than growing
    // offsets_.
    if (n <= 0 || static_cast<size_t>(n) > offsets_.size())
        return;
    // The firsts count corners of the input sequence, which are also positions in the index
    // buffer, so the byte offset is first times index size: a first of 300 with short indices
    // starts at byte 600.
    for (int i = 0; i < n; ++i)
        offsets_[i] = reinterpret_cast<const void*>(static_cast<size_t>(firsts[i]) * indexSize_);
    glMultiDrawElements(GL_TRIANGLES, counts, indexType_, offsets_.data(), n);
}

void CornerBuffer::UnbindArrays() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The ids are zeroed after deletion, so a second call deletes nothing.
void CornerBuffer::Release() {
    if (vertices_ != 0)
        glDeleteBuffers(1, &vertices_);
    if (indices_ != 0)
        glDeleteBuffers(1, &indices_);
    vertices_ = 0;
    indices_ = 0;
    offsets_.clear();
}
