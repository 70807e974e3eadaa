// The corner arrays of a model drawn several times per pose: built once, refilled per pose, and
// drawn with one glDrawRangeElements per group.
#include "model/MilkshapeModel.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <tuple>

namespace {

// What makes two corners of a group the same: vertex, and the exact bits of the texture
// coordinate and normal.
using CornerKey = std::tuple<uint16_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>;

uint32_t Bits(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

CornerKey KeyOf(const MS3D_TRIANGLE& tri, int c) {
    const VECTOR3D& n = tri.normals[c];
    return {tri.vertexIndices[c], Bits(tri.s[c]), Bits(tri.t[c]), Bits(n.x), Bits(n.y), Bits(n.z)};
}

} // namespace

bool MS3D::UseDrawArrays() {
    drawArraysCurrent = false;
    drawVertices.reset(); // kept only when everything below is in place
    drawVertexCount = 0;
    normalSources.reset();
    int corners = 0;
    for (int g = 0; g < numGroups; ++g)
        corners += groups[g].numTriangles * 3;
    drawIndices.reset(new (std::nothrow) uint32_t[corners > 0 ? corners : 1]);
    drawSources.reset(new (std::nothrow) uint32_t[corners > 0 ? corners : 1]);
    drawRanges.reset(new (std::nothrow) DrawRange[numGroups > 0 ? numGroups : 1]);
    if (!drawIndices || !drawSources || !drawRanges)
        return false;

    int32_t index = 0, entries = 0;
    std::map<CornerKey, uint32_t> seen; // within the group
    for (int g = 0; g < numGroups; ++g) {
        const MS3D_GROUP& group = groups[g];
        DrawRange& range = drawRanges[g];
        range.firstIndex = index;
        range.firstVertex = entries;
        seen.clear();
        for (int i = 0; i < group.numTriangles; ++i) {
            const int t = group.triangleIndices[i];
            for (int c = 0; c < 3; ++c) {
                const auto [it, added] =
                    seen.emplace(KeyOf(triangles[t], c), static_cast<uint32_t>(entries));
                if (added)
                    drawSources[entries++] = static_cast<uint32_t>(t * 3 + c);
                drawIndices[index++] = it->second;
            }
        }
        range.indexCount = index - range.firstIndex;
        range.vertexCount = entries - range.firstVertex;
    }
    drawVertices.reset(new (std::nothrow) DrawVertex[entries > 0 ? entries : 1]);
    if (!drawVertices)
        return false;
    drawVertexCount = entries;

    // Normals of one joint with the same bits are skinned alike: one move serves them all.
    const int allCorners = numTriangles * 3;
    normalSources.reset(new (std::nothrow) uint32_t[allCorners > 0 ? allCorners : 1]);
    if (!normalSources)
        return true; // skinning then moves every corner itself
    std::map<std::tuple<int, uint32_t, uint32_t, uint32_t>, uint32_t> first;
    for (uint32_t corner = 0; corner < static_cast<uint32_t>(allCorners); ++corner) {
        const MS3D_TRIANGLE& tri = triangles[corner / 3];
        const int c = static_cast<int>(corner % 3);
        const VECTOR3D& n = tri.normals[c];
        const int joint = vertices[tri.vertexIndices[c]].jointIndex;
        normalSources[corner] =
            first.emplace(std::make_tuple(joint, Bits(n.x), Bits(n.y), Bits(n.z)), corner)
                .first->second;
    }
    return true;
}

void MS3D::FillDrawArrays() {
    if (!drawVertices)
        return;
    for (int32_t e = 0; e < drawVertexCount; ++e) {
        const MS3D_TRIANGLE& tri = triangles[drawSources[e] / 3];
        const int c = static_cast<int>(drawSources[e] % 3);
        const VECTOR3D& n = tri.normals[c];
        const VECTOR3D& p = vertices[tri.vertexIndices[c]].position;
        // The same values as immediate drawing passes.
        drawVertices[e] = {tri.s[c], 1.0f - tri.t[c], n.x, n.y, n.z, p.x, p.y, p.z};
    }
    drawArraysCurrent = true;
}

void MS3D::DrawGroupArrays(int group) {
    const DrawRange& range = drawRanges[group];
    if (range.indexCount == 0)
        return;
    const char* base = reinterpret_cast<const char*>(drawVertices.get());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(DrawVertex), base + offsetof(DrawVertex, x));
    glNormalPointer(GL_FLOAT, sizeof(DrawVertex), base + offsetof(DrawVertex, nx));
    glTexCoordPointer(2, GL_FLOAT, sizeof(DrawVertex), base + offsetof(DrawVertex, s));
    const uint32_t* indices = drawIndices.get() + range.firstIndex;
    glDrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(range.firstVertex),
                        static_cast<GLuint>(range.firstVertex + range.vertexCount - 1),
                        range.indexCount, GL_UNSIGNED_INT, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Immediate drawing leaves the last corner's normal and coordinate current; so does this,
    // for whatever is drawn next without its own.
    const DrawVertex& last = drawVertices[indices[range.indexCount - 1]];
    glNormal3f(last.nx, last.ny, last.nz);
    glTexCoord2f(last.s, last.t);
}
