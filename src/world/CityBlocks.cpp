#include "world/CityBlocks.h"

#include "assets/Texture.h"
#include "model/MilkshapeModel.h"
#include "world/Bounds.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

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

void CityBlocks::Build(MS3D& model, const std::vector<bool>& isBuilding, const Texture* textures,
                       int textureCount) {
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
        const int cx = static_cast<int>(std::floor((b.lo.x + b.hi.x) * 0.5f / kBlockSize));
        const int cz = static_cast<int>(std::floor((b.lo.z + b.hi.z) * 0.5f / kBlockSize));
        Members& m = cells[{cx, cz}];
        m.bounds.Add(b);
        m.groups.push_back(g);
    }
    for (const auto& [cell, m] : cells) {
        Block block;
        block.centre = m.bounds.Centre();
        block.radius = m.bounds.Radius();
        block.list = glGenLists(1);
        glNewList(block.list, GL_COMPILE);
        for (int material = 0; material < model.numMaterials; ++material) {
            bool bound = false;
            for (const int g : m.groups) {
                if (model.groups[g].materialIndex != material)
                    continue;
                if (!bound) {
                    glBindTexture(GL_TEXTURE_2D,
                                  material < textureCount ? textures[material].textureId : 0);
                    bound = true;
                }
                model.DrawGroup(g);
            }
        }
        glEndList();
        blocks_.push_back(block);
    }
    visible_.reserve(blocks_.size());
}

int CityBlocks::Draw() {
    frustum_.ExtractFrustum();
    visible_.clear();
    for (int i = 0; i < static_cast<int>(blocks_.size()); ++i) {
        const Block& b = blocks_[i];
        const float d = frustum_.SphereInFrustum(b.centre, b.radius);
        if (d != 0.0f)
            visible_.push_back({d - b.radius, i});
    }
    std::sort(visible_.begin(), visible_.end(),
              [](const Visible& a, const Visible& b) { return a.distance < b.distance; });
    for (const Visible& v : visible_)
        glCallList(blocks_[v.index].list);
    return static_cast<int>(visible_.size());
}

void CityBlocks::Release() {
    for (const Block& b : blocks_)
        glDeleteLists(b.list, 1);
    blocks_.clear();
    visible_.clear();
}
