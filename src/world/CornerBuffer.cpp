// The buffer entry points are those of OpenGL 1.5.
#define GL_GLEXT_PROTOTYPES 1
#include "world/CornerBuffer.h"

#include "model/MilkshapeModel.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

void AppendTriangleCorners(const MS3D& model, const MS3D_TRIANGLE& tri,
                           std::vector<Corner>& corners) {
    for (int c = 0; c < 3; ++c) {
        const VECTOR3D& n = tri.normals[c];
        const VECTOR3D& p = model.vertices[tri.vertexIndices[c]].position;
        // The file's t runs down from the top, as in immediate drawing.
        corners.push_back({tri.s[c], 1.0f - tri.t[c], n.x, n.y, n.z, p.x, p.y, p.z});
    }
}

void AppendGroupCorners(const MS3D& model, int group, std::vector<Corner>& corners) {
    const MS3D_GROUP& g = model.groups[group];
    for (int i = 0; i < g.numTriangles; ++i)
        AppendTriangleCorners(model, model.triangles[g.triangleIndices[i]], corners);
}

void CornerBuffer::Upload(const std::vector<Corner>& corners) {
    Release();
    if (corners.empty())
        return;
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(Corner)),
                 corners.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CornerBuffer::BindArrays() const {
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const GLsizei stride = sizeof(Corner);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Corner, x)));
    glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Corner, nx)));
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(Corner, s)));
}

void CornerBuffer::UnbindArrays() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CornerBuffer::Release() {
    if (buffer_ != 0)
        glDeleteBuffers(1, &buffer_);
    buffer_ = 0;
}
