// The city's triangles as immediate drawing passes them (texture coordinate, normal, position
// per corner), gathered on the CPU and then kept in one OpenGL vertex buffer.  The blocks of
// buildings and the scenery chunks both draw ranges of such a buffer: compiled display lists
// of the same triangles cost the driver several megabytes more.
#pragma once

#include <vector>

class MS3D;

struct Corner {
    float s, t;
    float nx, ny, nz;
    float x, y, z;
};

struct MS3D_TRIANGLE;

// Appends the triangle's three corners.
void AppendTriangleCorners(const MS3D& model, const MS3D_TRIANGLE& tri,
                           std::vector<Corner>& corners);
// Appends the group's triangles, in order.  The group must exist.
void AppendGroupCorners(const MS3D& model, int group, std::vector<Corner>& corners);

class CornerBuffer {
  public:
    CornerBuffer() = default;
    ~CornerBuffer() = default; // the owner calls Release with the context current
    CornerBuffer(const CornerBuffer&) = delete;
    CornerBuffer& operator=(const CornerBuffer&) = delete;

    // With a context current: puts the corners into a new buffer (none for no corners).
    void Upload(const std::vector<Corner>& corners);
    bool empty() const { return buffer_ == 0; }
    // Binds the buffer and points the vertex, normal and texture coordinate arrays into it.
    void BindArrays() const;
    // Disables those arrays and unbinds the buffer.
    static void UnbindArrays();
    // Deletes the buffer; safe to call again.
    void Release();

  private:
    unsigned int buffer_ = 0;
};
