#include "world/OcclusionGrid.h"

#include "maths/Frustum.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A wall or box this close to the near or far plane may be clipped there.
constexpr double kPlaneMargin = 1e-4;

bool Same(const VECTOR3D& a, const VECTOR3D& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The cell (0 to last) holding the pixel coordinate p, for any finite p.
int CellOf(float p, float cell, int last) {
    const float c = std::floor(p / cell);
    return c < 0.0f ? 0 : c > static_cast<float>(last) ? last : static_cast<int>(c);
}

} // namespace

void OcclusionGrid::Begin(const float projection[16], const float modelview[16], int width,
                          int height, int depthBits) {
    ready_ = false;
    const float* p = projection;
    // gluPerspective and glFrustum: w is the distance along the view, and the third row holds
    // the near and far planes.
    if (width <= 0 || height <= 0 || depthBits <= 0 || p[3] != 0.0f || p[7] != 0.0f ||
        p[11] != -1.0f || p[15] != 0.0f || p[2] != 0.0f || p[6] != 0.0f)
        return;
    near_ = static_cast<double>(p[14]) / (static_cast<double>(p[10]) - 1.0);
    far_ = static_cast<double>(p[14]) / (static_cast<double>(p[10]) + 1.0);
    if (!std::isfinite(near_) || !std::isfinite(far_) || !(near_ > 0.0) || !(far_ > near_))
        return;
    ClipMatrix(projection, modelview, clip_);
    depthStep_ = std::ldexp(1.0, -std::min(depthBits, 32));
    width_ = width;
    height_ = height;
    cell_ = kCellPixels;
    while (static_cast<long>((width_ + cell_ - 1) / cell_) * ((height_ + cell_ - 1) / cell_) >
           kMaxCells)
        cell_ *= 2;
    columns_ = (width_ + cell_ - 1) / cell_;
    rows_ = (height_ + cell_ - 1) / cell_;
    depth_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), kInfinity);
    ready_ = true;
}

OcclusionGrid::Point OcclusionGrid::Project(const VECTOR3D& v) const {
    const float* c = clip_;
    const float x = c[0] * v.x + c[4] * v.y + c[8] * v.z + c[12];
    const float y = c[1] * v.x + c[5] * v.y + c[9] * v.z + c[13];
    const float w = c[3] * v.x + c[7] * v.y + c[11] * v.z + c[15];
    return {(x / w * 0.5f + 0.5f) * static_cast<float>(width_),
            (y / w * 0.5f + 0.5f) * static_cast<float>(height_), w};
}

bool OcclusionGrid::Facing(const VECTOR3D* corners, Point* v) const {
    for (int k = 0; k < 3; ++k) {
        v[k] = Project(corners[k]);
        if (!std::isfinite(v[k].x) || !std::isfinite(v[k].y) ||
            !(v[k].w > near_ * (1 + kPlaneMargin)) || !(v[k].w < far_ * (1 - kPlaneMargin)))
            return false; // clipped somewhere, or not a number
    }
    const float area =
        (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    return area > 0.0f; // else faces away (culled) or has no area
}

void OcclusionGrid::AddWalls(const VECTOR3D* corners, int count) {
    if (!ready_)
        return;
    Point t[2][3];
    for (int k = 0; k + 2 < count;) {
        const VECTOR3D* a = corners + k;
        if (!Facing(a, t[0])) {
            k += 3;
            continue;
        }
        // The next triangle as the other half of a quad: an edge of this one, reversed.
        const VECTOR3D* b = corners + k + 3;
        int quad = -1; // this triangle's edge i (i to i + 1) that the next shares
        if (k + 5 < count && Facing(b, t[1]))
            for (int i = 0; i < 3 && quad < 0; ++i)
                for (int j = 0; j < 3 && quad < 0; ++j)
                    if (Same(a[i], b[(j + 1) % 3]) && Same(a[(i + 1) % 3], b[j]))
                        quad = i * 3 + j;
        if (quad >= 0) {
            const int i = quad / 3, j = quad % 3;
            // Edge A to B shared; around the quad: B, C (this one's third), A, D (the next's).
            const Point v[4] = {t[0][(i + 1) % 3], t[0][(i + 2) % 3], t[0][i], t[1][(j + 2) % 3]};
            bool convex = true;
            for (int m = 0; m < 4 && convex; ++m) {
                const Point &p = v[m], &q = v[(m + 1) % 4], &r = v[(m + 2) % 4];
                convex = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x) > 0.0f;
            }
            if (convex) {
                Cover(v, 4, t, 2);
                k += 6;
                continue;
            }
        }
        Cover(t[0], 3, t, 1);
        k += 3;
    }
}

void OcclusionGrid::Cover(const Point* v, int n, const Point (*tris)[3], int triCount) {
    // Edge k runs from v[k] to v[k + 1]; inside is to its left: ex * x + ey * y + e0 >= 0.
    float ex[4], ey[4], e0[4];
    for (int k = 0; k < n; ++k) {
        const Point& s = v[k];
        const Point& t = v[(k + 1) % n];
        ex[k] = -(t.y - s.y);
        ey[k] = t.x - s.x;
        e0[k] = -(ex[k] * s.x + ey[k] * s.y);
    }
    // 1/w is affine on each triangle: a vertex weighs the opposite edge's value over the area.
    float qx[2] = {}, qy[2] = {}, q0[2] = {};
    for (int m = 0; m < triCount; ++m) {
        const Point* p = tris[m];
        const float area =
            (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        for (int k = 0; k < 3; ++k) {
            const Point& s = p[k];
            const Point& t = p[(k + 1) % 3];
            const float inv = 1.0f / p[(k + 2) % 3].w / area;
            const float a = -(t.y - s.y), b = t.x - s.x;
            qx[m] += a * inv;
            qy[m] += b * inv;
            q0[m] += -(a * s.x + b * s.y) * inv;
        }
    }
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (int k = 1; k < n; ++k) {
        minX = std::min(minX, v[k].x);
        maxX = std::max(maxX, v[k].x);
        minY = std::min(minY, v[k].y);
        maxY = std::max(maxY, v[k].y);
    }
    const float cell = static_cast<float>(cell_);
    const int i0 = CellOf(minX + 1.0f, cell, columns_ - 1);
    const int i1 = CellOf(maxX - 1.0f, cell, columns_ - 1);
    const int j0 = CellOf(minY + 1.0f, cell, rows_ - 1);
    const int j1 = CellOf(maxY - 1.0f, cell, rows_ - 1);
    for (int j = j0; j <= j1; ++j) {
        // The cell and one pixel round it: every pixel centre in the cell is then well inside.
        const float y0 = static_cast<float>(j) * cell - 1.0f, y1 = y0 + cell + 2.0f;
        for (int i = i0; i <= i1; ++i) {
            const float x0 = static_cast<float>(i) * cell - 1.0f, x1 = x0 + cell + 2.0f;
            bool inside = true;
            for (int k = 0; k < n && inside; ++k)
                inside =
                    ex[k] * (ex[k] >= 0.0f ? x0 : x1) + ey[k] * (ey[k] >= 0.0f ? y0 : y1) + e0[k] >=
                    0.0f;
            if (!inside)
                continue;
            // The wall's farthest point over the cell is where 1/w is least, at a corner; with
            // two triangles, the farther of their planes'.
            float q = std::numeric_limits<float>::max();
            for (int m = 0; m < triCount; ++m)
                q = std::min(q, qx[m] * (qx[m] >= 0.0f ? x0 : x1) +
                                    qy[m] * (qy[m] >= 0.0f ? y0 : y1) + q0[m]);
            if (!(q > 0.0f))
                continue;
            float& d = depth_[static_cast<size_t>(j) * columns_ + i];
            d = std::min(d, 1.0f / q);
        }
    }
}

bool OcclusionGrid::CellsOf(const VECTOR3D& lo, const VECTOR3D& hi, Cells* cells,
                            float* nearest) const {
    float minX = kInfinity, maxX = -kInfinity, minY = kInfinity, maxY = -kInfinity;
    float minW = kInfinity;
    for (int k = 0; k < 8; ++k) {
        const Point q =
            Project(VECTOR3D(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z));
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !(q.w > near_ * (1 + kPlaneMargin)))
            return false; // reaches the eye's side of the near plane
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
        minW = std::min(minW, q.w);
    }
    if (maxX + 1.0f < 0.0f || maxY + 1.0f < 0.0f || minX - 1.0f > static_cast<float>(width_) ||
        minY - 1.0f > static_cast<float>(height_))
        return false; // off the view: the frustum's business
    const float cell = static_cast<float>(cell_);
    cells->i0 = CellOf(minX - 1.0f, cell, columns_ - 1);
    cells->i1 = CellOf(maxX + 1.0f, cell, columns_ - 1);
    cells->j0 = CellOf(minY - 1.0f, cell, rows_ - 1);
    cells->j1 = CellOf(maxY + 1.0f, cell, rows_ - 1);
    *nearest = minW;
    return true;
}

bool OcclusionGrid::Hides(const VECTOR3D& lo, const VECTOR3D& hi) const {
    Cells cells;
    float minW = 0.0f;
    if (!ready_ || !CellsOf(lo, hi, &cells, &minW))
        return false;
    // Window depth of the box's nearest point, less a few steps of the depth buffer (equal
    // stored depths pass the test); a wall must lie nearer than that.
    const double n = near_, f = far_;
    const double depth = (1.0 / n - 1.0 / minW) / (1.0 / n - 1.0 / f) - 4.0 * depthStep_ - 1e-6;
    if (!(depth > 0.0))
        return false;
    const float before = static_cast<float>(1.0 / (1.0 / n - depth * (1.0 / n - 1.0 / f)));
    return EveryCell(cells, before, true);
}

bool OcclusionGrid::Open(const VECTOR3D& lo, const VECTOR3D& hi) const {
    Cells cells;
    float minW = 0.0f;
    return ready_ && CellsOf(lo, hi, &cells, &minW) && EveryCell(cells, kInfinity, false);
}

bool OcclusionGrid::EveryCell(const Cells& cells, float depth, bool nearer) const {
    for (int j = cells.j0; j <= cells.j1; ++j)
        for (int i = cells.i0; i <= cells.i1; ++i)
            if ((depth_[static_cast<size_t>(j) * columns_ + i] < depth) != nearer)
                return false;
    return true;
}

void BeginOcclusionFromGL(OcclusionGrid& grid) {
    float projection[16], modelview[16];
    GLint viewport[4] = {0, 0, 0, 0};
    GLint depthBits = 0;
    ReadViewMatrices(projection, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    grid.Begin(projection, modelview, viewport[2], viewport[3], depthBits);
}
