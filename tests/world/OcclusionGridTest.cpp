// What the buildings' walls are known to hide: a box counts as hidden only when every pixel it
// could cover lies behind a wall facing the eye, by more than the depth buffer can tell apart.
#include "world/OcclusionGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Tri {
    VECTOR3D a, b, c;
};

// The eye at the origin looking down -z: 90 degrees square, near 1, far 100, 200x200 pixels.
OcclusionGrid GridWith(const std::vector<Tri>& walls, bool perspective = true) {
    const float n = 1.0f, f = 100.0f;
    float projection[16] = {
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0, 2 * f * n / (n - f), 0};
    if (!perspective) { // an orthographic projection
        projection[11] = 0;
        projection[15] = 1;
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OcclusionGrid grid;
    grid.Begin(projection, identity, 200, 200, 24);
    std::vector<VECTOR3D> corners;
    for (const Tri& t : walls)
        corners.insert(corners.end(), {t.a, t.b, t.c});
    grid.AddWalls(corners.data(), static_cast<int>(corners.size()));
    return grid;
}

// A wall 10 wide at distance 10, facing the eye: pixels 50 to 150 both ways.
std::vector<Tri> WallAt(float z, bool facingEye = true) {
    const VECTOR3D p(-5, -5, z), q(5, -5, z), r(5, 5, z), s(-5, 5, z);
    if (facingEye)
        return {{p, q, r}, {p, r, s}};
    return {{p, r, q}, {p, s, r}};
}

// The same wall folded back along its diagonal: its upper left corner at distance 30, where the
// eye sees the flat wall's corner.
std::vector<Tri> FoldedWall() {
    const VECTOR3D p(-5, -5, -10), q(5, -5, -10), r(5, 5, -10), s(-15, 15, -30);
    return {{p, q, r}, {p, r, s}};
}

TEST(OcclusionGrid, HidesOnlyWhatLiesSurelyBehindAWallFacingTheEye) {
    const std::vector<Tri> wall = WallAt(-10);
    struct Case {
        const char* what;
        std::vector<Tri> walls;
        VECTOR3D lo, hi;
        bool hidden;
    } cases[] = {
        {"a box behind the wall", wall, {-2, -2, -30}, {2, 2, -20}, true},
        {"a box a hundredth behind it", wall, {-2, -2, -30}, {2, 2, -10.01f}, true},
        {"a box reaching past its side", wall, {4, -2, -30}, {12, 2, -20}, false},
        {"a box in front of it", wall, {-2, -2, -8}, {2, 2, -6}, false},
        {"a box touching its plane (equal depths pass)", wall, {-2, -2, -30}, {2, 2, -10}, false},
        {"a box closer to it than the depth buffer tells",
         wall,
         {-2, -2, -30},
         {2, 2, -10.0001f},
         false},
        {"a box reaching the eye's side of the near plane",
         wall,
         {-2, -2, -30},
         {2, 2, 0.5f},
         false},
        {"a box behind a wall seen from behind (culled, never drawn)",
         WallAt(-10, false),
         {-2, -2, -30},
         {2, 2, -20},
         false},
        {"a box behind a wall cut by the near plane",
         {{{-5, -5, -0.5f}, {5, -5, -10}, {5, 5, -10}},
          {{-5, -5, -0.5f}, {5, 5, -10}, {-5, 5, -0.5f}}},
         {-0.5f, -0.5f, -30},
         {0.5f, 0.5f, -20},
         false},
        {"a box behind a wall cut by the far plane",
         WallAt(-150),
         {-2, -2, -300},
         {2, 2, -200},
         false},
        {"a box with no wall at all", {}, {-2, -2, -30}, {2, 2, -20}, false},
        {"a box behind the near half of a folded wall",
         FoldedWall(),
         {2, -4, -21},
         {4, -2, -20},
         true},
        {"a box in front of the far half of a folded wall (which lies 16 to 22 away there)",
         FoldedWall(),
         {-4.5f, 3.5f, -15},
         {-3.5f, 4.5f, -14},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OcclusionGrid grid = GridWith(c.walls);
        ASSERT_TRUE(grid.ready());
        EXPECT_EQ(grid.Hides(c.lo, c.hi), c.hidden);
    }
}

TEST(OcclusionGrid, AWallCoversOnlyWholeCellsWithAPixelToSpare) {
    // A box whose picture reaches within a pixel of the wall's edge is not hidden: the cells
    // along the edge are only partly the wall's.
    const OcclusionGrid grid = GridWith(WallAt(-10));
    // At distance 20 the wall's edge (pixel 150) is x = 10.
    EXPECT_TRUE(grid.Hides({-4, -4, -20}, {4, 4, -20}));
    EXPECT_FALSE(grid.Hides({-4, -4, -20}, {9.9f, 4, -20}));
}

TEST(OcclusionGrid, OpenWhereNoWallCoversACellOfTheBox) {
    struct Case {
        const char* what;
        VECTOR3D lo, hi;
        bool open;
    } cases[] = {
        {"behind the wall", {-2, -2, -30}, {2, 2, -20}, false},
        {"in front of it (whatever the depth, a wall is there)", {-2, -2, -8}, {2, 2, -6}, false},
        {"beside it, over cells the wall only partly covers", {12, -2, -20}, {18, 2, -20}, true},
        {"far from it", {-18, 12, -20}, {-12, 18, -20}, true},
        {"reaching the eye's side of the near plane", {12, -2, -30}, {18, 2, 0.5f}, false},
    };
    const OcclusionGrid grid = GridWith(WallAt(-10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(grid.Open(c.lo, c.hi), c.open);
    }
    EXPECT_TRUE(GridWith({}).Open({-2, -2, -30}, {2, 2, -20})) << "no wall at all";
    EXPECT_FALSE(OcclusionGrid().Open({-2, -2, -30}, {2, 2, -20})) << "not begun: cannot tell";
}

TEST(OcclusionGrid, AnythingButAPerspectiveViewHidesNothing) {
    EXPECT_FALSE(GridWith(WallAt(-10), false).ready());
    EXPECT_FALSE(GridWith(WallAt(-10), false).Hides({-2, -2, -30}, {2, 2, -20}));
    OcclusionGrid never; // not begun
    EXPECT_FALSE(never.Hides({-2, -2, -30}, {2, 2, -20}));
}

} // namespace
