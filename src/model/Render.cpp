// Drawing of the model as it currently stands, one primitive per group: immediate, or from the
// corner arrays when the model keeps them.
#include "model/MilkshapeModel.h"

#include "assets/Texture.h"

#include <GL/gl.h>

#include <cstddef>
#include <new>

bool MS3D::UseDrawArrays() {
    int corners = 0;
    for (int g = 0; g < numGroups; ++g)
        corners += groups[g].numTriangles * 3;
    drawVertices.reset(new (std::nothrow) DrawVertex[corners > 0 ? corners : 1]);
    groupFirstCorner.reset(new (std::nothrow) int32_t[numGroups > 0 ? numGroups : 1]);
    if (!drawVertices || !groupFirstCorner) {
        drawVertices.reset();
        groupFirstCorner.reset();
        return false;
    }
    for (int g = 0, first = 0; g < numGroups; ++g) {
        groupFirstCorner[g] = first;
        first += groups[g].numTriangles * 3;
    }
    drawArraysCurrent = false;
    return true;
}

void MS3D::FillDrawArrays() {
    if (!drawVertices)
        return;
    DrawVertex* out = drawVertices.get();
    for (int g = 0; g < numGroups; ++g) {
        const MS3D_GROUP& group = groups[g];
        for (int i = 0; i < group.numTriangles; ++i) {
            const MS3D_TRIANGLE& tri = triangles[group.triangleIndices[i]];
            for (int c = 0; c < 3; ++c, ++out) {
                const VECTOR3D& n = tri.normals[c];
                const VECTOR3D& p = vertices[tri.vertexIndices[c]].position;
                // The same values as immediate drawing passes.
                *out = {tri.s[c], 1.0f - tri.t[c], n.x, n.y, n.z, p.x, p.y, p.z};
            }
        }
    }
    drawArraysCurrent = true;
}

void MS3D::DrawGroupArrays(int group) {
    const int count = groups[group].numTriangles * 3;
    if (count == 0)
        return;
    const DrawVertex* first = drawVertices.get() + groupFirstCorner[group];
    const char* base = reinterpret_cast<const char*>(first);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(DrawVertex), base + offsetof(DrawVertex, x));
    glNormalPointer(GL_FLOAT, sizeof(DrawVertex), base + offsetof(DrawVertex, nx));
    glTexCoordPointer(2, GL_FLOAT, sizeof(DrawVertex), base + offsetof(DrawVertex, s));
    glDrawArrays(GL_TRIANGLES, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Immediate drawing leaves the last corner's normal and coordinate current; so does this,
    // for whatever is drawn next without its own.
    const DrawVertex& last = first[count - 1];
    glNormal3f(last.nx, last.ny, last.nz);
    glTexCoord2f(last.s, last.t);
}

void MS3D::DrawGroupGeometry(int group) {
    if (drawArraysCurrent) {
        DrawGroupArrays(group);
        return;
    }
    const MS3D_GROUP& g = groups[group];
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < g.numTriangles; ++i) {
        const MS3D_TRIANGLE& tri = triangles[g.triangleIndices[i]];
        for (int c = 0; c < 3; ++c) {
            const VECTOR3D& n = tri.normals[c];
            const VECTOR3D& p = vertices[tri.vertexIndices[c]].position;
            glNormal3f(n.x, n.y, n.z);
            // The file's t runs down from the top; textures hold their bottom row first.
            glTexCoord2f(tri.s[c], 1.0f - tri.t[c]);
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
}

// A group without a material (-1) binds texture 0 of OpenGL: no texture.
void MS3D::BindGroupTexture(int group, Texture* textures) {
    const int material = groups[group].materialIndex;
    glBindTexture(GL_TEXTURE_2D, material >= 0 ? textures[material].textureId : 0);
}

bool MS3D::MaterialsFit(int textureCount) const {
    for (int i = 0; i < numGroups; ++i) {
        const int material = groups[i].materialIndex;
        if (material != -1 && (material < 0 || material >= textureCount))
            return false;
    }
    return true;
}

void MS3D::Render() {
    for (int i = 0; i < numGroups; ++i)
        DrawGroupGeometry(i);
}

void MS3D::Render(Texture* textures) {
    if (!textures) {
        Render();
        return;
    }
    for (int i = 0; i < numGroups; ++i) {
        BindGroupTexture(i, textures);
        DrawGroupGeometry(i);
    }
}

void MS3D::DrawGroup(int group) {
    if (group < 0 || group >= numGroups)
        return;
    DrawGroupGeometry(group);
}

void MS3D::DrawGroup(int group, Texture* textures) {
    if (group < 0 || group >= numGroups)
        return;
    if (textures)
        BindGroupTexture(group, textures);
    DrawGroupGeometry(group);
}
