// The city's triangles as immediate drawing passes them (texture coordinate, normal, position
// per corner), gathered on the CPU and then kept in OpenGL buffers: each distinct corner once,
// and the sequence of corners as indices into them.  The blocks of buildings, the scenery
// chunks and the sky draw ranges of that sequence: the driver keeps a fraction of the memory
// of one vertex per corner (neighbouring triangles of the ground's grid share their corners)
// or of display lists, and the triangles reaching it are the same, in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Splits a sequence of corners into its distinct corners (first seen first; equal means equal
// in every byte, so the vertices the driver gets are exactly the ones given) and, per corner of
// the sequence, the index of its distinct corner.
void IndexCorners(const std::vector<Corner>& corners, std::vector<Corner>& distinct,
                  std::vector<uint32_t>& indices);

class CornerBuffer {
  public:
    CornerBuffer() = default;
    ~CornerBuffer() = default; // the owner calls Release with the context current
    CornerBuffer(const CornerBuffer&) = delete;
    CornerBuffer& operator=(const CornerBuffer&) = delete;

    // With a context current: puts the corners into new buffers (none for no corners).  A
    // frame will draw at most maxRanges ranges at once.
    void Upload(const std::vector<Corner>& corners, size_t maxRanges);
    bool empty() const { return vertices_ == 0; }
    // Binds the buffers and points the vertex, normal and texture coordinate arrays into them.
    void BindArrays() const;
    // Between BindArrays and UnbindArrays: draws n ranges of the corner sequence as triangles
    // (first corner, corner count), n at most the Upload's maxRanges.  Allocates nothing.
    void DrawRanges(const int32_t* firsts, const int32_t* counts, int n);
    // Disables those arrays and unbinds the buffers.
    static void UnbindArrays();
    // Deletes the buffers; safe to call again.
    void Release();

  private:
    unsigned int vertices_ = 0;
    unsigned int indices_ = 0;
    unsigned int indexType_ = 0; // GL_UNSIGNED_SHORT when every index fits, else GL_UNSIGNED_INT
    size_t indexSize_ = 0;       // bytes of one index
    std::vector<const void*> offsets_; // per-frame byte offsets of the ranges; maxRanges of them
};
