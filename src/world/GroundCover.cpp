#include "world/GroundCover.h"

#include "model/MilkshapeModel.h"
#include "world/SceneryChunks.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kFlat = 1e-3f;     // |y| up to this counts as lying on the ground
constexpr float kSliver = 1e-4f;   // twice the area (square units) under which none counts
constexpr float kRingStep = 16.0f; // between the rings of points checked
constexpr int kRingPoints = 360;   // points per ring: every degree
// Corners farther than this from the origin (or not numbers) leave their triangle out: no
// ground of a city is that wide, and it keeps the grid's and the rings' arithmetic sound.
constexpr float kMaxExtent = 1e5f;
constexpr float kMinEyeHeight = 10.0f;
constexpr double kRigid = 1e-4; // tolerance of a rotation's rows being orthonormal

bool Sane(const VECTOR3D& p) {
    return std::fabs(p.x) <= kMaxExtent && std::fabs(p.z) <= kMaxExtent; // false for NaN
}

struct Flat {
    float ax, az, bx, bz, cx, cz;
};

// Inside or on the edge of the triangle, in x and z.
bool Covers(const Flat& t, float x, float z) {
    const float d1 = (x - t.bx) * (t.az - t.bz) - (t.ax - t.bx) * (z - t.bz);
    const float d2 = (x - t.cx) * (t.bz - t.cz) - (t.bx - t.cx) * (z - t.cz);
    const float d3 = (x - t.ax) * (t.cz - t.az) - (t.cx - t.ax) * (z - t.az);
    const bool negative = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
    const bool positive = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
    return !(negative && positive);
}

// The flat triangles sorted into a fixed grid of square cells over their box, each triangle in
// every cell its box meets.  Unusable (nothing covered) when a cell or the whole would hold
// more than a sane ground needs: a damaged package must not cost the start-up seconds.
class FlatGrid {
  public:
    explicit FlatGrid(std::vector<Flat> flats) : flats_(std::move(flats)) {
        if (flats_.empty())
            return;
        minX_ = minZ_ = kMaxExtent;
        float maxX = -kMaxExtent, maxZ = -kMaxExtent;
        for (const Flat& t : flats_) {
            minX_ = std::min({minX_, t.ax, t.bx, t.cx});
            minZ_ = std::min({minZ_, t.az, t.bz, t.cz});
            maxX = std::max({maxX, t.ax, t.bx, t.cx});
            maxZ = std::max({maxZ, t.az, t.bz, t.cz});
        }
        cell_ = std::max({1.0f, (maxX - minX_) / kCells, (maxZ - minZ_) / kCells});
        cells_.resize(size_t(kCells) * kCells);
        size_t entries = 0;
        for (size_t i = 0; i < flats_.size(); ++i) {
            const Flat& t = flats_[i];
            const int c0 = Cell(std::min({t.ax, t.bx, t.cx}) - minX_);
            const int c1 = Cell(std::max({t.ax, t.bx, t.cx}) - minX_);
            const int r0 = Cell(std::min({t.az, t.bz, t.cz}) - minZ_);
            const int r1 = Cell(std::max({t.az, t.bz, t.cz}) - minZ_);
            entries += size_t(c1 - c0 + 1) * size_t(r1 - r0 + 1);
            if (entries > kMaxEntries) {
                cells_.clear();
                return;
            }
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    std::vector<uint32_t>& cell = cells_[size_t(r) * kCells + c];
                    if (cell.size() == kMaxPerCell) {
                        cells_.clear();
                        return;
                    }
                    cell.push_back(static_cast<uint32_t>(i));
                }
        }
    }

    bool Covers(float x, float z) const {
        if (cells_.empty() || !(x >= minX_) || !(z >= minZ_))
            return false;
        const float cx = (x - minX_) / cell_, cz = (z - minZ_) / cell_;
        if (!(cx < kCells) || !(cz < kCells))
            return false;
        for (const uint32_t i : cells_[size_t(cz) * kCells + size_t(cx)])
            if (::Covers(flats_[i], x, z))
                return true;
        return false;
    }

  private:
    static constexpr int kCells = 128;             // along each side
    static constexpr size_t kMaxEntries = 1 << 20; // triangle places in all cells
    static constexpr size_t kMaxPerCell = 512;

    int Cell(float offset) const { return std::clamp(int(offset / cell_), 0, kCells - 1); }

    std::vector<Flat> flats_;
    std::vector<std::vector<uint32_t>> cells_;
    float minX_ = 0.0f, minZ_ = 0.0f, cell_ = 1.0f;
};

} // namespace

float GroundCoverRadius(const MS3D& model, const std::vector<bool>& include) {
    std::vector<Flat> flats;
    float farthest = 0.0f;
    const int groups = std::min<int>(model.numGroups, static_cast<int>(include.size()));
    for (int g = 0; g < groups; ++g) {
        if (!include[g])
            continue;
        const MS3D_GROUP& group = model.groups[g];
        for (int k = 0; k < group.numTriangles; ++k) {
            const MS3D_TRIANGLE& tri = model.triangles[group.triangleIndices[k]];
            const VECTOR3D& a = model.vertices[tri.vertexIndices[0]].position;
            const VECTOR3D& b = model.vertices[tri.vertexIndices[1]].position;
            const VECTOR3D& c = model.vertices[tri.vertexIndices[2]].position;
            if (!(std::fabs(a.y) <= kFlat && std::fabs(b.y) <= kFlat && std::fabs(c.y) <= kFlat))
                continue;
            if (!Sane(a) || !Sane(b) || !Sane(c))
                continue;
            // A triangle with (almost) no area in x and z covers nothing, and its edges all on
            // one line would fool Covers.
            if (std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x)) < kSliver)
                continue;
            flats.push_back({a.x, a.z, b.x, b.z, c.x, c.z});
            for (const VECTOR3D* p : {&a, &b, &c})
                farthest = std::max(farthest, std::hypot(p->x, p->z));
        }
    }
    const FlatGrid grid(std::move(flats));
    if (!grid.Covers(0.0f, 0.0f))
        return 0.0f;
    const float turn = 2.0f * 3.14159265f / kRingPoints;
    float covered = 0.0f;
    for (float r = kRingStep; r <= farthest; r += kRingStep) {
        for (int k = 0; k < kRingPoints; ++k)
            if (!grid.Covers(r * std::cos(turn * k), r * std::sin(turn * k)))
                return std::max(0.0f, covered - kRingStep);
        covered = r;
    }
    return std::max(0.0f, covered - kRingStep);
}

// A point P of the sky with P.y = y < 0 and |P.xz| <= R is seen from the eye E (height h,
// distance e from the axis) along a ray that meets y = 0 at t = h / (h - y) of the way, at a
// distance from the axis of at most e + t (R - e).  That point lies on the covered ground,
// in front of P, while t <= (G - e) / (R - e); solved for y.  Below kMinEyeHeight the ground
// in front of the sky could come nearer than the near plane and be clipped.
float SkyHiddenBelow(VECTOR3D eye, float groundRadius, float domeRadius) {
    const float h = eye.y;
    const float e = std::hypot(eye.x, eye.z);
    if (!(h >= kMinEyeHeight) || !(e < groundRadius) || !(domeRadius > groundRadius))
        return SceneryChunks::kNothingHidden;
    const float reach = (groundRadius - e) / (domeRadius - e);
    return -h * (1.0f / reach - 1.0f);
}

bool CurrentEye(VECTOR3D* eye) {
    MATRIX m;
    glGetDoublev(GL_MODELVIEW_MATRIX, m.m);
    // Rotation and translation only: the rotation's rows are then orthonormal.
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) {
            const double dot = m.m[r] * m.m[s] + m.m[r + 4] * m.m[s + 4] + m.m[r + 8] * m.m[s + 8];
            if (!(std::fabs(dot - (r == s ? 1.0 : 0.0)) < kRigid))
                return false;
        }
    // The eye maps to the origin: M e = 0, so e = R^T (-t).
    *eye = MatrixInverseRotatePoint(m, VECTOR3D(static_cast<float>(-m.m[12]),
                                                static_cast<float>(-m.m[13]),
                                                static_cast<float>(-m.m[14])));
    return true;
}
