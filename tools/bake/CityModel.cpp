// The night city: a street grid within about +-400 units of the origin, a few hundred
// buildings (one group each, facade materials 1..7), snowy roofs, streets, lamps, pine trees,
// a plaza with a Christmas tree, and the blended glows as the model's last group.
//
// Scale: one floor is 4 units; facade textures hold 8 window columns of 4 units and 16 rows
// (15 upper floors and the ground floor), so walls are whole multiples of 4 units.
#include "CityMesh.h"

#include <algorithm>
#include <cmath>

namespace bake::city {

void CityMesh::Materials() {
    const char* names[kCityMaterialCount] = {"horizon",      "facade brick",   "facade office",
                                             "facade glass", "facade stone",   "facade timber",
                                             "facade tall",  "facade plaster", "roof snow",
                                             "street",       "glow",           "props",
                                             "snow"};
    for (const char* n : names)
        m.Material(n);
}

// The snowfield: a fine grid under the city (per-vertex lighting needs small triangles), then
// a ring that fades into the horizon.
void CityMesh::Ground() {
    m.Group("snow", kCitySnow);
    m.SetNormalScale(kGroundNormal);
    const int n = 22;
    const float half = 440, step = 2 * half / n;
    std::vector<int> ids;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            ids.push_back(m.Vertex(Vec3(-half + i * step, 0, -half + j * step)));
    Vec3 up(0, 1, 0);
    auto uv = [&](int i, int j) { return UV{(-half + i * step) / 48, (-half + j * step) / 48}; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int a = ids[j * (n + 1) + i], b = a + 1, c = a + n + 2, d = a + n + 1;
            m.Tri(a, b, c, up, up, up, uv(i, j), uv(i + 1, j), uv(i + 1, j + 1));
            m.Tri(a, c, d, up, up, up, uv(i, j), uv(i + 1, j + 1), uv(i, j + 1));
        }

    // The outer ring starts on the square's edge, lit like it, and ends well inside the sky
    // dome; its texture fades the snow into the night.
    m.Group("horizon", kCityHorizon);
    const int seg = 64;
    const float radii[] = {0, 700, 1000, 1450};
    std::vector<std::vector<int>> rings;
    for (int r = 0; r < 4; ++r) {
        std::vector<int> ring;
        for (int k = 0; k <= seg; ++k) {
            float a = 2 * kPi * k / seg;
            Vec3 dir(std::cos(a), 0, std::sin(a));
            // Ring 0 lies on the square's border.
            float rad = r == 0 ? half / std::max(std::fabs(dir.x), std::fabs(dir.z)) : radii[r];
            ring.push_back(m.Vertex(dir * rad));
        }
        rings.push_back(ring);
    }
    const float ts[] = {0.0f, 0.35f, 0.7f, 1.0f};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < seg; ++k) {
            UV a{k * 8.0f / seg, ts[r]}, b{(k + 1) * 8.0f / seg, ts[r]},
                c{(k + 1) * 8.0f / seg, ts[r + 1]}, d{k * 8.0f / seg, ts[r + 1]};
            m.Tri(rings[r][k], rings[r][k + 1], rings[r + 1][k + 1], up, up, up, a, b, c);
            m.Tri(rings[r][k], rings[r + 1][k + 1], rings[r + 1][k], up, up, up, a, c, d);
        }
    m.SetNormalScale(1);
}

// Street texture: s 0..0.5 is a road seen across its width, 0.5..1 a crossing; t repeats
// along the road every 16 units.
void CityMesh::Streets() {
    m.Group("streets", kCityStreet);
    m.SetNormalScale(kGroundNormal);
    const float y = 0.06f;
    Vec3 up(0, 1, 0);
    for (const StreetSegment& s : L.segments) {
        float len = s.b - s.a;
        float t0 = s.a / 16, t1 = t0 + len / 16;
        if (s.alongX) { // runs along x at z = centre
            Vec3 p0(s.a, y, s.centre - s.width / 2), p1(s.b, y, s.centre - s.width / 2),
                p2(s.b, y, s.centre + s.width / 2), p3(s.a, y, s.centre + s.width / 2);
            m.Quad(p0, p1, p2, p3, up, UV{0, t0}, UV{0, t1}, UV{0.5f, t1}, UV{0.5f, t0});
        } else { // runs along z at x = centre
            Vec3 p0(s.centre - s.width / 2, y, s.a), p1(s.centre + s.width / 2, y, s.a),
                p2(s.centre + s.width / 2, y, s.b), p3(s.centre - s.width / 2, y, s.b);
            m.Quad(p0, p1, p2, p3, up, UV{0, t0}, UV{0.5f, t0}, UV{0.5f, t1}, UV{0, t1});
        }
    }
    for (const Crossing& c : L.crossings) {
        Vec3 p0(c.x0, y, c.z0), p1(c.x1, y, c.z0), p2(c.x1, y, c.z1), p3(c.x0, y, c.z1);
        m.Quad(p0, p1, p2, p3, up, UV{0.5f, 0}, UV{1, 0}, UV{1, 1}, UV{0.5f, 1});
    }
    m.SetNormalScale(1);
}

// Four walls of one block of floors.  Walls run from their left to their right end as seen
// from outside; texture columns and rows are chosen at random so that neighbours differ.
void CityMesh::Walls(float x0, float z0, float x1, float z1, float y0, float y1, bool groundFloor,
                     Rng& rng, float floorHeight) {
    const Vec3 corners[5] = {{x1, 0, z0}, {x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
    // Levels: the ground floor, then chunks of at most 15 floors.
    std::vector<float> levels{y0};
    float y = y0;
    if (groundFloor) {
        y += kFloor;
        levels.push_back(y);
    }
    while (y < y1 - 0.01f) {
        y = std::min(y1, y + floorHeight * (kFacadeRows - 1));
        levels.push_back(y);
    }
    for (int w = 0; w < 4; ++w) {
        Vec3 l = corners[w], r = corners[w + 1];
        float width = Length(r - l);
        Vec3 n = Normalized(Cross(r - l, Vec3(0, 1, 0)));
        float s0 = rng.Int(0, 7) / 8.0f, s1 = s0 + width / kFacadeSpan;
        for (size_t k = 0; k + 1 < levels.size(); ++k) {
            float ya = levels[k], yb = levels[k + 1];
            float ta, tb; // t at the bottom and at the top of this part
            if (groundFloor && k == 0) {
                ta = 1.0f;
                tb = float(kFacadeRows - 1) / kFacadeRows;
            } else {
                int floors = int(std::lround((yb - ya) / floorHeight));
                int row0 = rng.Int(0, kFacadeRows - 1 - floors);
                tb = float(row0) / kFacadeRows;
                ta = float(row0 + floors) / kFacadeRows;
            }
            m.Quad(Vec3(l.x, ya, l.z), Vec3(r.x, ya, r.z), Vec3(r.x, yb, r.z), Vec3(l.x, yb, l.z),
                   n, UV{s0, ta}, UV{s1, ta}, UV{s1, tb}, UV{s0, tb});
        }
    }
}

void CityMesh::BuildingGroup(const Building& b, int index) {
    m.Group("building " + std::to_string(index), b.style);
    m.SetNormalScale(kFacadeNormal);
    Rng rng(1000 + index);
    if (b.baseHeight > 0) {
        Walls(b.x0, b.z0, b.x1, b.z1, 0, b.baseHeight, true, rng);
        Walls(b.x0 + b.inset, b.z0 + b.inset, b.x1 - b.inset, b.z1 - b.inset, b.baseHeight,
              b.height, false, rng);
    } else if (b.tallWindows) {
        Walls(b.x0, b.z0, b.x1, b.z1, 0, b.height, false, rng, 2.5f * kFloor);
    } else {
        Walls(b.x0, b.z0, b.x1, b.z1, 0, b.height, true, rng);
    }
    if (b.ridge > 0)
        Gables(b);
    m.SetNormalScale(1);
}

// The triangular wall ends under a gabled roof, in a plain patch of the facade texture.
void CityMesh::Gables(const Building& b) {
    const UVRect plain{0.5f / 256, 0.3f, 4.0f / 256, 0.31f};
    m.SetAtlas(plain);
    const bool alongX = b.x1 - b.x0 >= b.z1 - b.z0;
    const float top = b.height + b.ridge;
    UV u0{0, 1}, u1{1, 1}, u2{0.5f, 0};
    if (alongX) {
        float zc = b.CentreZ();
        for (float x : {b.x0, b.x1}) {
            Vec3 n(x == b.x0 ? -1.0f : 1.0f, 0, 0);
            int a = m.Vertex(Vec3(x, b.height, b.z0)), c = m.Vertex(Vec3(x, b.height, b.z1)),
                p = m.Vertex(Vec3(x, top, zc));
            m.Tri(a, c, p, n, n, n, u0, u1, u2);
        }
    } else {
        float xc = b.CentreX();
        for (float z : {b.z0, b.z1}) {
            Vec3 n(0, 0, z == b.z0 ? -1.0f : 1.0f);
            int a = m.Vertex(Vec3(b.x0, b.height, z)), c = m.Vertex(Vec3(b.x1, b.height, z)),
                p = m.Vertex(Vec3(xc, top, z));
            m.Tri(a, c, p, n, n, n, u0, u1, u2);
        }
    }
    m.SetAtlas(kFull);
}

// A four-sided pointed roof, snow on its faces.
void CityMesh::Spire(const Building& b) {
    const float over = 0.5f;
    Vec3 apex(b.CentreX(), b.height + b.spire, b.CentreZ());
    const Vec3 corners[5] = {{b.x1 + over, b.height, b.z0 - over},
                             {b.x0 - over, b.height, b.z0 - over},
                             {b.x0 - over, b.height, b.z1 + over},
                             {b.x1 + over, b.height, b.z1 + over},
                             {b.x1 + over, b.height, b.z0 - over}};
    int top = m.Vertex(apex);
    for (int k = 0; k < 4; ++k) {
        Vec3 l = corners[k], r = corners[k + 1];
        Vec3 n = Normalized(Cross(r - l, apex - l));
        m.Tri(m.Vertex(l), m.Vertex(r), top, n, n, n, UV{0, 1}, UV{0.5f, 1}, UV{0.25f, 0});
    }
}

// Two snowy slopes meeting at the ridge, overhanging the walls, with their undersides.
void CityMesh::GabledRoof(const Building& b) {
    const float over = 0.7f, thick = 0.4f;
    const bool alongX = b.x1 - b.x0 >= b.z1 - b.z0;
    // Work in (along, across) coordinates, then map to x and z.
    float a0 = (alongX ? b.x0 : b.z0) - over, a1 = (alongX ? b.x1 : b.z1) + over;
    float c0 = alongX ? b.z0 : b.x0, c1 = alongX ? b.z1 : b.x1, cm = (c0 + c1) / 2;
    float half = (c1 - c0) / 2, slope = b.ridge / half;
    auto P = [&](float along, float across, float y) {
        return alongX ? Vec3(along, y, across) : Vec3(across, y, along);
    };
    for (int side : {-1, 1}) {
        float eave = side < 0 ? c0 - over : c1 + over;
        float eaveY = b.height - over * slope;
        Vec3 up = P(0, float(side) * slope, 1);
        up = Normalized(Vec3(alongX ? 0 : up.x, 1, alongX ? up.z : 0));
        Vec3 e0 = P(a0, eave, eaveY + thick), e1 = P(a1, eave, eaveY + thick);
        Vec3 r0 = P(a0, cm, b.height + b.ridge + thick), r1 = P(a1, cm, b.height + b.ridge + thick);
        float run = std::sqrt(b.ridge * b.ridge + half * half) / 40;
        m.Quad(e0, e1, r1, r0, up, UV{a0 / 40, run}, UV{a1 / 40, run}, UV{a1 / 40, 0},
               UV{a0 / 40, 0});
        Vec3 down = up * -1.0f;
        Vec3 t(0, thick, 0);
        m.Quad(e0 - t, e1 - t, r1 - t, r0 - t, down, UV{0, 0.1f}, UV{0.1f, 0.1f}, UV{0.1f, 0},
               UV{0, 0});
        // The snow's edge along the eave.
        Vec3 out = alongX ? Vec3(0, 0, float(side)) : Vec3(float(side), 0, 0);
        m.Quad(e0 - t, e1 - t, e1, e0, out, UV{0, 0.1f}, UV{0.1f, 0.1f}, UV{0.1f, 0}, UV{0, 0});
    }
}

// A snow slab slightly wider than the roof, textured in world coordinates on top.
void CityMesh::RoofSlab(float x0, float z0, float x1, float z1, float y) {
    const float over = 0.35f, thick = 0.45f;
    m.SetAtlas(UVRect{0, 0, 0.125f, 0.125f}); // the sides: a small patch of plain snow
    m.Box(Vec3(x0 - over, y, z0 - over), Vec3(x1 + over, y + thick, z1 + over), 63 & ~8 & ~4);
    m.SetAtlas(kFull);
    Vec3 up(0, 1, 0);
    float yt = y + thick;
    auto uv = [](float x, float z) { return UV{x / 40, z / 40}; };
    m.Quad(Vec3(x0 - over, yt, z0 - over), Vec3(x1 + over, yt, z0 - over),
           Vec3(x1 + over, yt, z1 + over), Vec3(x0 - over, yt, z1 + over), up, uv(x0, z0),
           uv(x1, z0), uv(x1, z1), uv(x0, z1));
}

void CityMesh::Roofs() {
    m.Group("roofs", kCityRoof);
    m.SetNormalScale(kGroundNormal);
    for (size_t i = 0; i < L.buildings.size(); ++i) {
        const Building& b = L.buildings[i];
        if (b.baseHeight > 0) {
            RoofSlab(b.x0, b.z0, b.x1, b.z1, b.baseHeight);
            RoofSlab(b.x0 + b.inset, b.z0 + b.inset, b.x1 - b.inset, b.z1 - b.inset, b.height);
        } else if (b.ridge > 0) {
            GabledRoof(b);
        } else if (b.spire > 0) {
            Spire(b);
        } else {
            RoofSlab(b.x0, b.z0, b.x1, b.z1, b.height);
        }
    }
    m.SetNormalScale(1);
}

namespace {

Vec3 AsVec3(const VECTOR3D& v) {
    return Vec3(v.x, v.y, v.z);
}

} // namespace

// The world knows a building by the box of its own group, but its roof, the snow and boxes on
// the roof and its antenna are drawn by other groups.  One zero-area triangle from corner to
// corner of all of it, added to the building's group, stretches the box over them and draws
// nothing: a spire or an antenna is then as solid to the sleigh and the camera as the walls.
void CityMesh::StretchBuildingBoxes(const std::vector<int>& buildingGroups) {
    // One extent per building, and a last one for the Christmas tree, which stands above the
    // street eye and gets a box of its own.
    const size_t n = L.buildings.size();
    std::vector<Vec3> lo(n + 1, Vec3(1e9f, 1e9f, 1e9f)), hi(n + 1, Vec3(-1e9f, -1e9f, -1e9f));
    const float reach = 1.0f;     // roof overhangs stay within this of the walls
    const float treeReach = 9.0f; // the tree's widest tier and its bulbs
    for (const MS3DModelDesc::Group& g : m.desc.groups) {
        for (uint16_t t : g.triangles) {
            const auto& tri = m.desc.triangles[t];
            Vec3 c(0, 0, 0);
            for (uint16_t v : tri.vertexIndices)
                c = c + AsVec3(m.desc.vertices[v].position) * (1.0f / 3);
            if (c.y < 0.5f) // ground, streets and footings
                continue;
            size_t owner = n + 1;
            for (size_t i = 0; i < n && owner > n; ++i) {
                const Building& b = L.buildings[i];
                if (c.x >= b.x0 - reach && c.x <= b.x1 + reach && c.z >= b.z0 - reach &&
                    c.z <= b.z1 + reach)
                    owner = i;
            }
            if (owner > n && std::fabs(c.x - L.plazaX) <= treeReach &&
                std::fabs(c.z - L.plazaZ) <= treeReach)
                owner = n;
            if (owner > n)
                continue;
            for (uint16_t v : tri.vertexIndices) {
                const Vec3 p = AsVec3(m.desc.vertices[v].position);
                lo[owner] = Vec3(std::min(lo[owner].x, p.x), std::min(lo[owner].y, p.y),
                                 std::min(lo[owner].z, p.z));
                hi[owner] = Vec3(std::max(hi[owner].x, p.x), std::max(hi[owner].y, p.y),
                                 std::max(hi[owner].z, p.z));
            }
        }
    }
    for (size_t i = 0; i <= n; ++i) {
        if (lo[i].x > hi[i].x)
            continue;
        const int group = i < n ? buildingGroups[i] : m.Group("christmas tree", kCityFacadeFirst);
        m.SetGroup(group);
        const int a = m.Vertex(lo[i]), b = m.Vertex(hi[i]);
        MS3DModelDesc::Triangle tri;
        tri.vertexIndices = {uint16_t(a), uint16_t(b), uint16_t(b)};
        for (auto& normal : tri.normals)
            normal = VECTOR3D(0, 1, 0);
        m.desc.groups[group].triangles.push_back(uint16_t(m.desc.triangles.size()));
        m.desc.triangles.push_back(tri);
    }
}

MS3DModelDesc CityMesh::Build() {
    Materials();
    Ground();
    Streets();
    std::vector<int> buildingGroups;
    for (size_t i = 0; i < L.buildings.size(); ++i) {
        BuildingGroup(L.buildings[i], int(i));
        buildingGroups.push_back(int(m.desc.groups.size()) - 1);
    }
    Roofs();
    Props();
    StretchBuildingBoxes(buildingGroups);
    Glows(); // must stay last: the city draws its last group in the blended pass
    m.desc.animationFps = 24;
    return m.desc;
}

} // namespace bake::city

namespace bake {

ModelPackage BuildCity() {
    CityLayout layout = MakeCityLayout();
    ModelPackage p;
    p.model = city::CityMesh(layout).Build();
    p.textures = BuildCityTextures();
    return p;
}

} // namespace bake
