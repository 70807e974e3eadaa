// Builds MS3D model descriptions from primitives: quads, boxes, ellipsoids, tapered tubes.
// Every triangle is wound counter-clockwise seen from the side its normal points to, so back-
// face culling keeps the outside.  Positions go through the current frame; texture
// coordinates are given in [0, 1] and mapped into the current atlas rectangle.
// Any call may be made at any time after a Group; adding a vertex or triangle beyond the
// format's 65535 throws std::runtime_error (the baker reports it and fails).
#pragma once

#include "BakeMath.h"
#include "model/MS3DWriter.h"

#include <string>
#include <unordered_map>

namespace bake {

// A rectangle of a texture in MS3D coordinates: s to the right, t down from the top row.
struct UVRect {
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
    float S(float u) const { return s0 + (s1 - s0) * u; }
    float T(float v) const { return t0 + (t1 - t0) * v; }
};

struct UV {
    float s = 0, t = 0;
};

class MeshBuilder {
  public:
    MS3DModelDesc desc;

    // Starts a new group (and makes it current); returns its index.
    int Group(const std::string& name, int material);
    void SetGroup(int group) { group_ = group; }
    int Material(const std::string& name);
    // Vertices added from now on follow `joint` (-1: none).
    void SetJoint(int joint) { joint_ = joint; }
    void SetFrame(const Frame& f) { frame_ = f; }
    const Frame& frame() const { return frame_; }
    void SetAtlas(UVRect r) { atlas_ = r; }
    // Multiplies every normal written from now on (1 = unit normals).
    void SetNormalScale(float k) { normalScale_ = k; }

    // A vertex at `p` in the current frame.  Vertices at the same place following the same
    // joint are shared: normals and texture coordinates belong to the triangles.
    int Vertex(Vec3 p);
    // A triangle of three vertices with per-corner normals (in the current frame's local
    // space) and texture coordinates ([0,1], mapped into the atlas).  Swaps two corners
    // when needed so that the winding agrees with the normals.
    void Tri(int a, int b, int c, Vec3 na, Vec3 nb, Vec3 nc, UV ua, UV ub, UV uc);
    // A flat quad p0..p3 (in order around its edge) with one normal and four coordinates.
    void Quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n, UV u0, UV u1, UV u2, UV u3);
    // The same quad seen from both sides (for thin cards such as glows).
    void TwoSidedQuad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, UV u0, UV u1, UV u2, UV u3);
    // An axis-aligned box [lo, hi] in the current frame, all six faces (or only those whose
    // bit is set: 1 -x, 2 +x, 4 -y, 8 +y, 16 -z, 32 +z), each face mapped over the atlas.
    void Box(Vec3 lo, Vec3 hi, int faces = 63);
    // An ellipsoid of radii r around c.
    void Ellipsoid(Vec3 c, Vec3 r, int slices, int stacks);
    // A tube along +y from y=0 (radius r0) to y=h (radius r1), with optional caps; `slices`
    // sides.  s runs around, t along.
    void Tube(float r0, float r1, float h, int slices, bool capBottom, bool capTop);
    // A cone along +y from a base of radius r at y=0 to an apex at y=h; one triangle a side.
    void Cone(float r, float h, int slices, bool capBottom);
    // A tube between two points in the current frame.
    void TubeBetween(Vec3 a, Vec3 b, float r0, float r1, int slices, bool caps);

    size_t VertexCount() const { return desc.vertices.size(); }

  private:
    int group_ = -1;
    int joint_ = -1;
    Frame frame_;
    UVRect atlas_;
    float normalScale_ = 1;
    std::unordered_map<std::string, int> shared_;
};

} // namespace bake
