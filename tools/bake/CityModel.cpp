// The night city: a street grid within about +-400 units of the origin, a few hundred
// buildings (one group each, facade materials 1..7), snowy roofs, streets, lamps, pine trees,
// a plaza with a Christmas tree, and the blended glows as the model's last group.
//
// Scale: one floor is 4 units; facade textures hold 8 window columns of 4 units and 16 rows
// (15 upper floors and the ground floor), so walls are whole multiples of 4 units.
#include "CityLayout.h"
#include "Content.h"
#include "MeshBuilder.h"

#include <algorithm>

namespace bake {

namespace {

constexpr float kFloor = 4.0f;
constexpr float kFacadeSpan = 32.0f; // world units across one facade texture
constexpr int kFacadeRows = 16;      // rows of the facade texture; the last is the ground floor

// Normals longer than 1 brighten surfaces seen at a slant under the eye light (normals are
// not renormalised when drawn): the city reads as lit by the night, not by a torch.
constexpr float kFacadeNormal = 1.35f;
constexpr float kGroundNormal = 2.5f;
constexpr float kGlowNormal = 4.0f;

// Rectangles of the glow texture (material 10), see CityTextures.cpp.
constexpr UVRect kGlowWarm{0.0f, 0.0f, 0.5f, 0.5f};
constexpr UVRect kGlowRed{0.0f, 0.6875f, 0.25f, 0.9375f};
constexpr UVRect kGlowGreen{0.25f, 0.6875f, 0.5f, 0.9375f};
constexpr UVRect kGlowBlue{0.5f, 0.6875f, 0.75f, 0.9375f};
constexpr UVRect kGlowGold{0.75f, 0.6875f, 1.0f, 0.9375f};
constexpr UVRect kGlowString{0.0f, 0.5f, 1.0f, 0.625f}; // repeats along s

// Places of the Christmas tree's bulbs: a spiral over the surfaces of its tiers.
constexpr int kTreeTiers = 6, kTreeBulbs = 80;
float TierBase(int k) {
    return 2.5f + k * 3.2f;
}
float TierRadius(int k) {
    return 8.0f - k * 1.2f;
}
constexpr float kTierHeight = 5.5f;

std::vector<Vec3> TreeBulbs(Vec3 base) {
    std::vector<Vec3> bulbs;
    for (int i = 0; i < kTreeBulbs; ++i) {
        float f = (i + 0.5f) / kTreeBulbs;
        float y = 3.2f + f * 18.5f, a = f * 2 * kPi * 6.3f + Hash(i, 5) * 0.4f;
        float r = 0;
        for (int k = 0; k < kTreeTiers; ++k) {
            float h = y - TierBase(k);
            if (h >= 0 && h <= kTierHeight)
                r = std::max(r, TierRadius(k) * (1 - h / kTierHeight));
        }
        bulbs.push_back(base + Vec3(std::cos(a) * (r + 0.15f), y, std::sin(a) * (r + 0.15f)));
    }
    return bulbs;
}

// Rectangles of the props texture (material 11).
constexpr UVRect kPropPine{0.0f, 0.0f, 0.5f, 0.5f};
constexpr UVRect kPropMetal{0.5f, 0.0f, 0.75f, 0.25f};
constexpr UVRect kPropLamp{0.75f, 0.0f, 1.0f, 0.25f};
constexpr UVRect kPropBark{0.5f, 0.25f, 0.75f, 0.5f};
constexpr UVRect kPropGold{0.75f, 0.25f, 1.0f, 0.5f};
constexpr UVRect kPropBulbs[4] = {{0.0f, 0.5f, 0.25f, 0.75f},
                                  {0.25f, 0.5f, 0.5f, 0.75f},
                                  {0.5f, 0.5f, 0.75f, 0.75f},
                                  {0.75f, 0.5f, 1.0f, 0.75f}};
constexpr UVRect kPropFir{0.0f, 0.75f, 0.5f, 1.0f};
constexpr UVRect kPropSnow{0.5f, 0.75f, 0.75f, 1.0f};

const UVRect kFull{};

class CityMesh {
  public:
    explicit CityMesh(const CityLayout& layout) : L(layout) {}
    MS3DModelDesc Build();

  private:
    void Materials();
    void Ground();
    void Streets();
    void BuildingGroup(const Building& b, int index);
    // `floorHeight`: world units per row of windows (tall windows for a church).
    void Walls(float x0, float z0, float x1, float z1, float y0, float y1, bool groundFloor,
               Rng& rng, float floorHeight = kFloor);
    void Roofs();
    void RoofSlab(float x0, float z0, float x1, float z1, float y);
    void Gables(const Building& b);
    void GabledRoof(const Building& b);
    void Spire(const Building& b);
    void Props();
    void RoofBoxes(const Building& b, Rng& rng);
    void Pine(Vec3 base, float height, Rng& rng);
    void ChristmasTree(Vec3 base);
    void Lamp(const LampPost& lamp);
    void Glows();
    void GlowCard(Vec3 centre, float size, const UVRect& rect);

    const CityLayout& L;
    MeshBuilder m;
};

void CityMesh::Materials() {
    const char* names[kCityMaterialCount] = {
        "snow",          "facade brick", "facade office",  "facade glass", "facade stone",
        "facade timber", "facade tall",  "facade plaster", "roof snow",    "street",
        "glow",          "props",        "horizon"};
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

    // The outer ring starts on the square's edge and ends well inside the sky dome; plain
    // normals let it darken with distance under the eye light.
    m.Group("horizon", kCityHorizon);
    m.SetNormalScale(1.3f);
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
        float len = s.alongX ? s.b - s.a : s.b - s.a;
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

void CityMesh::Pine(Vec3 base, float height, Rng& rng) {
    Frame saved = m.frame();
    float spin = rng.Range(0, 360);
    m.SetAtlas(kPropPine);
    const float tiers[3][3] = {{0.04f, 0.45f, 0.5f}, {0.38f, 0.36f, 0.36f}, {0.62f, 0.26f, 0.38f}};
    for (const auto& t : tiers) {
        m.SetFrame(Frame::Translate(base + Vec3(0, height * t[0], 0)) *
                   Frame::RotY(spin + t[0] * 97));
        m.Cone(height * t[1], height * t[2], 5, false);
    }
    m.SetFrame(saved);
    m.SetAtlas(kFull);
}

void CityMesh::ChristmasTree(Vec3 base) {
    const float h = 24;
    m.SetAtlas(kPropBark);
    m.SetFrame(Frame::Translate(base));
    m.Tube(0.9f, 0.7f, 4, 6, false, false);
    m.SetAtlas(kPropFir);
    for (int k = 0; k < kTreeTiers; ++k) {
        m.SetFrame(Frame::Translate(base + Vec3(0, TierBase(k), 0)) * Frame::RotY(k * 23.0f));
        m.Cone(TierRadius(k), kTierHeight, 12, true);
    }
    // The star: two crossed flat points, gold.
    m.SetAtlas(kPropGold);
    m.SetFrame(Frame::Translate(base + Vec3(0, h + 0.6f, 0)));
    for (int k = 0; k < 10; ++k) {
        float a0 = 2 * kPi * k / 10, a1 = 2 * kPi * (k + 1) / 10;
        float r0 = (k % 2) ? 0.8f : 2.0f, r1 = (k % 2) ? 2.0f : 0.8f;
        Vec3 c(0, 0, 0), p0(std::sin(a0) * r0, std::cos(a0) * r0, 0),
            p1(std::sin(a1) * r1, std::cos(a1) * r1, 0);
        Vec3 front(0, 0, 0.35f);
        int ic = m.Vertex(c + front), i0 = m.Vertex(p0), i1 = m.Vertex(p1);
        int jc = m.Vertex(c - front);
        Vec3 nf(0, 0, 1), nb(0, 0, -1);
        m.Tri(ic, i0, i1, nf, nf, nf, UV{0.5f, 0.5f}, UV{0, 0}, UV{1, 0});
        m.Tri(jc, i1, i0, nb, nb, nb, UV{0.5f, 0.5f}, UV{1, 0}, UV{0, 0});
    }
    // Bulbs: small coloured beads spiralling round the tiers.
    std::vector<Vec3> bulbs = TreeBulbs(base);
    for (size_t k = 0; k < bulbs.size(); ++k) {
        m.SetAtlas(kPropBulbs[k % 4]);
        m.SetFrame(Frame());
        m.Ellipsoid(bulbs[k], Vec3(0.22f, 0.22f, 0.22f), 4, 3);
    }
    m.SetFrame(Frame());
    m.SetAtlas(kFull);
}

void CityMesh::Lamp(const LampPost& lamp) {
    const float h = 7.5f;
    Vec3 base(lamp.x, 0, lamp.z);
    m.SetAtlas(kPropMetal);
    m.SetFrame(Frame::Translate(base));
    m.Tube(0.16f, 0.11f, h, 3, false, false);
    Vec3 head = base + lamp.arm * 1.2f + Vec3(0, h, 0);
    m.SetFrame(Frame());
    m.TubeBetween(base + Vec3(0, h - 0.1f, 0), head, 0.08f, 0.08f, 3, false);
    m.SetAtlas(kPropLamp);
    m.SetFrame(Frame::Translate(head));
    m.Box(Vec3(-0.35f, -0.5f, -0.35f), Vec3(0.35f, 0.05f, 0.35f), 63 & ~8);
    m.SetAtlas(kPropSnow); // snow on the hood
    m.Quad(Vec3(-0.4f, 0.1f, -0.4f), Vec3(0.4f, 0.1f, -0.4f), Vec3(0.4f, 0.1f, 0.4f),
           Vec3(-0.4f, 0.1f, 0.4f), Vec3(0, 1, 0), UV{0, 0}, UV{1, 0}, UV{1, 1}, UV{0, 1});
    m.SetFrame(Frame());
    m.SetAtlas(kFull);
}

// Plant rooms, vents and chimneys on the roofs: dark sides, snow on top.
void CityMesh::RoofBoxes(const Building& b, Rng& rng) {
    if (b.ridge > 0 || b.spire > 0)
        return;
    float ix = b.baseHeight > 0 ? b.inset : 0;
    float rx0 = b.x0 + ix + 2, rx1 = b.x1 - ix - 2, rz0 = b.z0 + ix + 2, rz1 = b.z1 - ix - 2;
    int boxes = rng.Int(0, 3);
    for (int k = 0; k < boxes && rx1 - rx0 > 6 && rz1 - rz0 > 6; ++k) {
        float sx = rng.Range(1.2f, 3.5f), sz = rng.Range(1.2f, 3.5f), sy = rng.Range(1.0f, 2.8f);
        float cx = rng.Range(rx0 + sx, rx1 - sx), cz = rng.Range(rz0 + sz, rz1 - sz);
        float y0 = b.height + 0.45f, y1 = y0 + sy;
        m.SetAtlas(kPropMetal);
        m.Box(Vec3(cx - sx / 2, y0, cz - sz / 2), Vec3(cx + sx / 2, y1, cz + sz / 2), 63 & ~4 & ~8);
        m.SetAtlas(kPropSnow);
        m.SetNormalScale(kGroundNormal);
        m.Box(Vec3(cx - sx / 2, y0, cz - sz / 2), Vec3(cx + sx / 2, y1, cz + sz / 2), 8);
        m.SetNormalScale(1);
    }
    m.SetAtlas(kFull);
}

void CityMesh::Props() {
    m.Group("props", kCityProps);
    Rng rng(4242);
    for (size_t i = 0; i < L.buildings.size(); ++i) {
        Rng boxRng(5000 + i);
        RoofBoxes(L.buildings[i], boxRng);
    }
    for (const Tree& t : L.trees)
        Pine(Vec3(t.x, 0, t.z), t.height, rng);
    ChristmasTree(Vec3(L.plazaX, 0, L.plazaZ));
    for (const LampPost& lamp : L.lamps)
        Lamp(lamp);
    // Antennas on the tallest towers.
    for (const Building& b : L.buildings)
        if (b.antenna) {
            m.SetAtlas(kPropMetal);
            m.SetFrame(Frame::Translate(Vec3(b.CentreX(), b.height + 0.4f, b.CentreZ())));
            m.Tube(0.35f, 0.08f, 12, 4, false, true);
        }
    m.SetFrame(Frame());
    m.SetAtlas(kFull);
}

// Three crossed two-sided cards: a glow that reads as round from every side.
void CityMesh::GlowCard(Vec3 c, float size, const UVRect& rect) {
    m.SetAtlas(rect);
    float h = size / 2;
    for (int k = 0; k < 2; ++k) {
        float a = kPi * k / 2 + kPi / 4;
        Vec3 d(std::cos(a) * h, 0, std::sin(a) * h);
        m.TwoSidedQuad(c - d - Vec3(0, h, 0), c + d - Vec3(0, h, 0), c + d + Vec3(0, h, 0),
                       c - d + Vec3(0, h, 0), UV{0, 1}, UV{1, 1}, UV{1, 0}, UV{0, 0});
    }
    m.SetAtlas(kFull);
}

// The blended pass, the last group: pools of lamplight on the snow, halos round the lamps,
// strings of coloured lights on houses, the tree's lights and the towers' warning lights.
void CityMesh::Glows() {
    m.Group("glow", kCityGlow);
    m.SetNormalScale(kGlowNormal);
    Vec3 up(0, 1, 0);
    for (const LampPost& lamp : L.lamps) {
        Vec3 head = Vec3(lamp.x, 0, lamp.z) + lamp.arm * 1.2f;
        float r = 7.5f;
        m.SetAtlas(kGlowWarm);
        float y = 0.14f;
        m.Quad(Vec3(head.x - r, y, head.z - r), Vec3(head.x + r, y, head.z - r),
               Vec3(head.x + r, y, head.z + r), Vec3(head.x - r, y, head.z + r), up, UV{0, 0},
               UV{1, 0}, UV{1, 1}, UV{0, 1});
        GlowCard(head + Vec3(0, 7.2f, 0), 4.5f, kGlowWarm);
    }
    // Strings of lights along the eaves of the lower houses, facing out.
    for (const Building& b : L.buildings) {
        if (!b.lights)
            continue;
        const float y1 = b.height - 0.2f, y0 = y1 - 1.3f, out = 0.3f;
        const Vec3 corners[5] = {{b.x1 + out, 0, b.z0 - out},
                                 {b.x0 - out, 0, b.z0 - out},
                                 {b.x0 - out, 0, b.z1 + out},
                                 {b.x1 + out, 0, b.z1 + out},
                                 {b.x1 + out, 0, b.z0 - out}};
        m.SetAtlas(kGlowString);
        for (int w = 0; w < 4; ++w) {
            Vec3 l = corners[w], r = corners[w + 1];
            Vec3 n = Normalized(Cross(r - l, Vec3(0, 1, 0)));
            float s1 = Length(r - l) / 12.0f;
            m.Quad(Vec3(l.x, y0, l.z), Vec3(r.x, y0, r.z), Vec3(r.x, y1, r.z), Vec3(l.x, y1, l.z),
                   n, UV{0, 1}, UV{s1, 1}, UV{s1, 0}, UV{0, 0});
        }
    }
    // The Christmas tree: a halo of coloured light around every bulb, and the star.
    const UVRect* colours[4] = {&kGlowRed, &kGlowGreen, &kGlowBlue, &kGlowGold};
    Vec3 base(L.plazaX, 0, L.plazaZ);
    std::vector<Vec3> bulbs = TreeBulbs(base);
    for (size_t k = 0; k < bulbs.size(); ++k)
        GlowCard(bulbs[k], 2.0f, *colours[k % 4]);
    GlowCard(base + Vec3(0, 24.6f, 0), 9.0f, kGlowGold);
    m.SetAtlas(kGlowWarm);
    const float pr = 16;
    m.Quad(Vec3(base.x - pr, 0.16f, base.z - pr), Vec3(base.x + pr, 0.16f, base.z - pr),
           Vec3(base.x + pr, 0.16f, base.z + pr), Vec3(base.x - pr, 0.16f, base.z + pr), up,
           UV{0, 0}, UV{1, 0}, UV{1, 1}, UV{0, 1});
    for (const Building& b : L.buildings)
        if (b.antenna)
            GlowCard(Vec3(b.CentreX(), b.height + 12.6f, b.CentreZ()), 3.0f, kGlowRed);
    m.SetNormalScale(1);
    m.SetAtlas(kFull);
}

MS3DModelDesc CityMesh::Build() {
    Materials();
    Ground();
    Streets();
    for (size_t i = 0; i < L.buildings.size(); ++i)
        BuildingGroup(L.buildings[i], int(i));
    Roofs();
    Props();
    Glows(); // must stay last: the city draws its last group in the blended pass
    m.desc.animationFps = 24;
    return m.desc;
}

} // namespace

ModelPackage BuildCity() {
    CityLayout layout = MakeCityLayout();
    ModelPackage p;
    p.model = CityMesh(layout).Build();
    p.textures = BuildCityTextures();
    return p;
}

} // namespace bake
