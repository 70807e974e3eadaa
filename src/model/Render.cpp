// Drawing of the model as it currently stands, one primitive per group: immediate, or from the
// corner arrays when the model keeps them (DrawArrays.cpp).
#include "model/MilkshapeModel.h"

#include "assets/Texture.h"

#include <GL/gl.h>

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
