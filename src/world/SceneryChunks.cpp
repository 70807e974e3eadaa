// The buffer and range entry points are those of OpenGL 1.5.
#define GL_GLEXT_PROTOTYPES 1
#include "world/SceneryChunks.h"

#include "assets/Texture.h"
#include "model/MilkshapeModel.h"
#include "world/Bounds.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

// One corner as immediate drawing passes it.
struct SceneryChunks::Corner {
    float s, t;
    float nx, ny, nz;
    float x, y, z;
};

namespace {

// Added to every chunk's radius: more than the rounding of plane distances anywhere in the
// city, so that a chunk is left out only when none of it can reach the view volume.
constexpr float kRadiusMargin = 1.0f;

} // namespace

void SceneryChunks::AddPass(const MS3D& model, const std::vector<int>& groups, unsigned texture,
                            bool bind, std::vector<Corner>& corners) {
    Pass pass;
    pass.texture = texture;
    pass.bind = bind;
    pass.firstChunk = static_cast<int32_t>(chunks_.size());
    Bounds bounds; // of the open chunk
    int32_t chunkFirst = static_cast<int32_t>(corners.size());
    auto closeChunk = [&] {
        const int32_t end = static_cast<int32_t>(corners.size());
        if (end == chunkFirst)
            return;
        Chunk c;
        c.first = chunkFirst;
        c.count = end - chunkFirst;
        c.centre = bounds.Centre();
        c.radius = bounds.Radius() + kRadiusMargin;
        chunks_.push_back(c);
        chunkFirst = end;
        bounds = Bounds();
    };
    for (const int g : groups) {
        const MS3D_GROUP& group = model.groups[g];
        for (int i = 0; i < group.numTriangles; ++i) {
            const MS3D_TRIANGLE& tri = model.triangles[group.triangleIndices[i]];
            Bounds own;
            for (const uint16_t vi : tri.vertexIndices)
                own.Add(model.vertices[vi].position);
            Bounds joined = bounds;
            joined.Add(own);
            if (!bounds.empty() && !joined.Within(kChunkSpan))
                closeChunk();
            bounds.Add(own);
            for (int c = 0; c < 3; ++c) {
                const VECTOR3D& n = tri.normals[c];
                const VECTOR3D& p = model.vertices[tri.vertexIndices[c]].position;
                // The file's t runs down from the top, as in immediate drawing.
                corners.push_back({tri.s[c], 1.0f - tri.t[c], n.x, n.y, n.z, p.x, p.y, p.z});
            }
        }
    }
    closeChunk();
    pass.endChunk = static_cast<int32_t>(chunks_.size());
    if (pass.endChunk > pass.firstChunk)
        passes_.push_back(pass);
}

void SceneryChunks::Upload(const std::vector<Corner>& corners) {
    if (corners.empty())
        return;
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(Corner)),
                 corners.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    firsts_.assign(chunks_.size(), 0);
    counts_.assign(chunks_.size(), 0);
}

void SceneryChunks::Build(const MS3D& model, const std::vector<bool>& include,
                          const Texture* textures, int textureCount) {
    Release();
    std::vector<Corner> corners;
    const int groupCount = std::min<int>(model.numGroups, static_cast<int>(include.size()));
    std::vector<int> groups;
    for (int material = 0; material < model.numMaterials; ++material) {
        groups.clear();
        for (int g = 0; g < groupCount; ++g)
            if (include[g] && model.groups[g].materialIndex == material)
                groups.push_back(g);
        const unsigned texture = material < textureCount ? textures[material].textureId : 0;
        AddPass(model, groups, texture, true, corners);
    }
    Upload(corners);
}

void SceneryChunks::BuildGroup(const MS3D& model, int group) {
    Release();
    if (group < 0 || group >= model.numGroups)
        return;
    std::vector<Corner> corners;
    AddPass(model, {group}, 0, false, corners);
    Upload(corners);
}

int SceneryChunks::Draw() {
    if (buffer_ == 0)
        return 0;
    frustum_.ExtractFrustum();
    int met = 0;
    bool arraysSet = false;
    for (const Pass& pass : passes_) {
        // Ranges of the chunks to draw, in order; neighbouring ones make one range.
        int ranges = 0;
        int32_t rangeEnd = -1;
        for (int32_t i = pass.firstChunk; i < pass.endChunk; ++i) {
            const Chunk& c = chunks_[i];
            if (!(frustum_.SphereInFrustum(c.centre, c.radius) > 0.0f))
                continue;
            ++met;
            if (c.first == rangeEnd) {
                counts_[ranges - 1] += c.count;
            } else {
                firsts_[ranges] = c.first;
                counts_[ranges] = c.count;
                ++ranges;
            }
            rangeEnd = c.first + c.count;
        }
        if (ranges == 0)
            continue;
        if (!arraysSet) {
            arraysSet = true;
            glBindBuffer(GL_ARRAY_BUFFER, buffer_);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            const GLsizei stride = sizeof(Corner);
            glVertexPointer(3, GL_FLOAT, stride,
                            reinterpret_cast<const void*>(offsetof(Corner, x)));
            glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Corner, nx)));
            glTexCoordPointer(2, GL_FLOAT, stride,
                              reinterpret_cast<const void*>(offsetof(Corner, s)));
        }
        if (pass.bind)
            glBindTexture(GL_TEXTURE_2D, pass.texture);
        glMultiDrawArrays(GL_TRIANGLES, firsts_.data(), counts_.data(), ranges);
    }
    if (arraysSet) {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return met;
}

void SceneryChunks::Release() {
    if (buffer_ != 0)
        glDeleteBuffers(1, &buffer_);
    buffer_ = 0;
    chunks_.clear();
    passes_.clear();
    firsts_.clear();
    counts_.clear();
}
