/*
 * Sorts the city's building groups into square cells of kBlockSize on the ground and stores every
 * block's corners in one CornerBuffer, as one range per material, along with a copy of its
 * triangle positions for occlusion. Build must run first. Each frame, Select tests every block's
 * bounding sphere against the view, orders the blocks in view and, given an occlusion grid, feeds
 * it their walls before dropping the blocks it hides. DrawSelected reads only the list Select left
 * in visible_, binds each material's texture once and draws that material's ranges of every
 * selected block in one call.
 */
#include "world/CityBlocks.h"

#include "assets/Texture.h"
#include "model/MilkshapeModel.h"
#include "world/Bounds.h"
#include "world/OcclusionGrid.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Gives the bounds of every in-range vertex of the group's triangles; indices past the model's
// arrays are skipped, so a group with none gives an empty Bounds.
Bounds GroupBounds(const MS3D& model, int group) {
    Bounds b;
    const MS3D_GROUP& g = model.groups[group];
    for (int k = 0; k < g.numTriangles; ++k) {
        const int tri = g.triangleIndices[k];
        if (tri >= model.numTriangles)
            continue;
        for (const uint16_t vi : model.triangles[tri].vertexIndices)
            if (vi < model.numVertices)
                b.Add(model.vertices[vi].position);
    }
    return b;
}

} // namespace

void CityBlocks::Build(const MS3D& model, const std::vector<bool>& isBuilding,
                       const Texture* textures, int textureCount) {
    // Release also clears textures_ and ranges_, which the loops below only append to, so a second
    // Build replaces rather than adds.
    Release();
    // Each building goes to the block under the centre of its bounds.
    struct Members {
        Bounds bounds;
        std::vector<int> groups;
    };
    std::map<std::pair<int, int>, Members> cells;
    for (int g = 0; g < model.numGroups && g < static_cast<int>(isBuilding.size()); ++g) {
        if (!isBuilding[g])
            continue;
        const Bounds b = GroupBounds(model, g);
        if (b.empty())
            continue;
        // Using floor rather than a plain cast keeps cells on both sides of zero apart: a centre x
        // of -20 gives -0.2 and cell -1, where a cast would give 0 and share cell 0 with centres
        // from 0 to 100.
        const int cx = static_cast<int>(std::floor((b.lo.x + b.hi.x) * 0.5f / kBlockSize));
        const int cz = static_cast<int>(std::floor((b.lo.z + b.hi.z) * 0.5f / kBlockSize));
        Members& m = cells[{cx, cz}];
        m.bounds.Add(b);
        m.groups.push_back(g);
    }
    for (int material = 0; material < model.numMaterials; ++material)
        textures_.push_back(material < textureCount ? textures[material].textureId : 0);
    std::vector<Corner> corners;
    // The map visits cells in (cx, cz) order, which fixes the block indices that ranges_ and the
    // per-frame lists use.
    for (const auto& [cell, m] : cells) {
        Block block{m.bounds.Centre(), m.bounds.Radius(), m.bounds.lo, m.bounds.hi, 0, 0};
        const size_t blockFirst = corners.size();
        // Every block pushes numMaterials ranges, empty ones included, so block i's range for
        // material m sits at i * numMaterials + m.
        for (int material = 0; material < model.numMaterials; ++material) {
            Range range;
            range.first = static_cast<int32_t>(corners.size());
            for (const int g : m.groups)
                if (model.groups[g].materialIndex == material)
                    AppendGroupCorners(model, g, corners);
            range.count = static_cast<int32_t>(corners.size()) - range.first;
            ranges_.push_back(range);
        }
        // The walls stay on this side too: the frame's occlusion needs their positions.
        block.firstWall = static_cast<int32_t>(walls_.size());
        // The corners from blockFirst on are this block's, all materials together, three per
        // triangle.
        for (size_t c = blockFirst; c < corners.size(); ++c)
            walls_.push_back(VECTOR3D(corners[c].x, corners[c].y, corners[c].z));
        block.wallCorners = static_cast<int32_t>(walls_.size()) - block.firstWall;
        blocks_.push_back(block);
    }
    // A frame draws at most one range per block for each material, so the block count bounds the
    // offsets the buffer must hold.
    buffer_.Upload(corners, blocks_.size());
    // These are sized once here so that Select and DrawSelected never grow them.
    visible_.reserve(blocks_.size());
    firsts_.assign(blocks_.size(), 0);
    counts_.assign(blocks_.size(), 0);
}

int CityBlocks::Draw(OcclusionGrid* occlusion) {
    const int picked = Select(occlusion);
    DrawSelected();
    return picked;
}

int CityBlocks::Select(OcclusionGrid* occlusion) {
    frustum_.ExtractFrustum();
    visible_.clear();
    for (int i = 0; i < static_cast<int>(blocks_.size()); ++i) {
        const Block& b = blocks_[i];
        // A zero from SphereInFrustum leaves the block out; any other value is kept, less the
        // radius, as its sort key.
        const float d = frustum_.SphereInFrustum(b.centre, b.radius);
        if (d != 0.0f)
            visible_.push_back({d - b.radius, i});
    }
    std::sort(visible_.begin(), visible_.end(),
              [](const Visible& a, const Visible& b) { return a.distance < b.distance; });
    if (buffer_.empty())
        visible_.clear();
    if (visible_.empty())
        return 0;
    // The walls of all visible blocks go in before any block is tested, so a block can be hidden
    // by walls listed after it. The walls are added only when the grid is ready, but the hidden
    // test below runs whenever a grid is given.
    if (occlusion && occlusion->ready())
        for (const Visible& v : visible_) {
            const Block& b = blocks_[v.index];
            occlusion->AddWalls(walls_.data() + b.firstWall, b.wallCorners);
        }
    if (occlusion)
        visible_.erase(std::remove_if(visible_.begin(), visible_.end(),
                                      [&](const Visible& v) {
                                          const Block& b = blocks_[v.index];
                                          return occlusion->Hides(b.lo, b.hi);
                                      }),
                       visible_.end());
    return static_cast<int>(visible_.size());
}

void CityBlocks::DrawSelected() {
    if (visible_.empty() || buffer_.empty())
        return;
    buffer_.BindArrays();
    const size_t materials = textures_.size();
    for (size_t material = 0; material < materials; ++material) {
        int n = 0;
        for (const Visible& v : visible_) {
            // Build laid the ranges out per block and material, so this index picks the range for
            // this block and material.
            const Range& r = ranges_[v.index * materials + material];
            if (r.count == 0)
                continue;
            // firsts_ and counts_ hold one slot per block, and each block gives at most one range
            // here, so n never passes their size.
            firsts_[n] = r.first;
            counts_[n] = r.count;
            ++n;
        }
        if (n == 0)
            continue;
        glBindTexture(GL_TEXTURE_2D, textures_[material]);
        buffer_.DrawRanges(firsts_.data(), counts_.data(), n);
    }
    CornerBuffer::UnbindArrays();
}

void CityBlocks::Release() {
    buffer_.Release();
    blocks_.clear();
    textures_.clear();
    ranges_.clear();
    walls_.clear();
    firsts_.clear();
    counts_.clear();
    visible_.clear();
}
