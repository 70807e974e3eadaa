#include "world/SceneryChunks.h"

#include "assets/Texture.h"
#include "model/MilkshapeModel.h"
#include "world/Bounds.h"
#include "world/OcclusionGrid.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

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
        c.lo = bounds.lo;
        c.hi = bounds.hi;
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
            AppendTriangleCorners(model, tri, corners);
        }
    }
    closeChunk();
    pass.endChunk = static_cast<int32_t>(chunks_.size());
    if (pass.endChunk > pass.firstChunk)
        passes_.push_back(pass);
}

void SceneryChunks::Upload(const std::vector<Corner>& corners) {
    buffer_.Upload(corners, chunks_.size());
    if (buffer_.empty())
        return;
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

int SceneryChunks::Draw(float hiddenBelow, const OcclusionGrid* occlusion, Among among) {
    if (buffer_.empty())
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
            if (c.hi.y < hiddenBelow || !(frustum_.SphereInFrustum(c.centre, c.radius) > 0.0f) ||
                (occlusion && occlusion->Hides(c.lo, c.hi)))
                continue;
            if (among != Among::kAll &&
                (occlusion && occlusion->Open(c.lo, c.hi)) != (among == Among::kOpen))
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
            buffer_.BindArrays();
        }
        if (pass.bind)
            glBindTexture(GL_TEXTURE_2D, pass.texture);
        buffer_.DrawRanges(firsts_.data(), counts_.data(), ranges);
    }
    if (arraysSet)
        CornerBuffer::UnbindArrays();
    return met;
}

void SceneryChunks::Release() {
    buffer_.Release();
    chunks_.clear();
    passes_.clear();
    firsts_.clear();
    counts_.clear();
}
