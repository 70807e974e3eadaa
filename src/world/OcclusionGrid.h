// A coarse picture of what the buildings hide, made on the processor each frame before anything
// is drawn: the screen cut into cells of a few pixels, each holding the depth behind which an
// opaque wall surely covers the whole cell.  A box whose every cell lies behind that depth gives
// no pixel (the depth test would reject all of it), so it need not be sent.
//
// Every answer errs towards "visible": a wall counts only where it covers whole cells (with a
// pixel to spare), only at its farthest depth over the cell, only when it faces the eye and lies
// wholly between the near and far planes; a box counts as hidden only with a margin beyond the
// depth buffer's precision.  Leaving a hidden box out therefore never changes a pixel.
#pragma once

#include "maths/NiftyMaths.h"

#include <vector>

class OcclusionGrid {
  public:
    // Cells are this many pixels square (larger on very large views: at most kMaxCells).
    static constexpr int kCellPixels = 16;
    static constexpr int kMaxCells = 1 << 16;

    // Starts a frame with the projection and modelview matrices (column-major, as OpenGL keeps
    // them), a view of width x height pixels and a depth buffer of depthBits.  Forgets every
    // wall.  Only a perspective projection is understood; anything else hides nothing.
    // Allocates only when the view grows.
    void Begin(const float projection[16], const float modelview[16], int width, int height,
               int depthBits);
    // Opaque triangles the frame will draw with back faces culled (counter-clockwise on the
    // screen faces the eye), three corners each.  Two in a row that share an edge and make a
    // convex quad count as that quad: its diagonal splits no cell.
    void AddWalls(const VECTOR3D* corners, int count);
    // True when every pixel the box from lo to hi could cover lies behind a wall.
    bool Hides(const VECTOR3D& lo, const VECTOR3D& hi) const;
    // True when no wall the grid holds covers a cell the box could cover (false when it cannot
    // tell: not ready, or the box reaches the near plane or lies off the view).
    bool Open(const VECTOR3D& lo, const VECTOR3D& hi) const;
    // False before Begin and after a projection it cannot read (nothing is then hidden).
    bool ready() const { return ready_; }

  private:
    struct Point {
        float x, y, w; // pixels from the view's lower left corner; clip w (depth along the view)
    };
    struct Cells {
        int i0, i1, j0, j1; // columns i0..i1 and rows j0..j1
    };
    Point Project(const VECTOR3D& p) const;
    // The cells the box could cover, with a pixel to spare, and the distance along the view to
    // its nearest corner; false when it reaches the eye's side of the near plane or lies off the
    // view.
    bool CellsOf(const VECTOR3D& lo, const VECTOR3D& hi, Cells* cells, float* nearest) const;
    // True when the wall in every one of the cells lies nearer than depth (nearer), or in none
    // of them (!nearer); a cell with no wall holds +infinity.
    bool EveryCell(const Cells& cells, float depth, bool nearer) const;
    // The triangle's corners on the screen; false when it faces away or may be clipped.
    bool Facing(const VECTOR3D* corners, Point* out) const;
    // Marks the cells wholly inside the convex counter-clockwise polygon v[0..n), its surface
    // made of the triangles tris[0..triCount) for depth.
    void Cover(const Point* v, int n, const Point (*tris)[3], int triCount);

    float clip_[16] = {};
    double near_ = 0.0, far_ = 0.0;
    double depthStep_ = 0.0; // of the depth buffer, in window depth (0 near, 1 far)
    int width_ = 0, height_ = 0;
    int cell_ = kCellPixels, columns_ = 0, rows_ = 0;
    std::vector<float> depth_; // per cell: the wall's farthest depth there, or +infinity
    bool ready_ = false;
};

// Reads the current projection, modelview and viewport of the GL context into grid.Begin.
void BeginOcclusionFromGL(OcclusionGrid& grid);
