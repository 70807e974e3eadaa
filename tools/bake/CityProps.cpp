// The city's props (pines, the Christmas tree, street lamps, roof plant rooms, antennas) and
// the blended pass: lamplight on the snow, halos, strings of lights and the tree's lights.
#include "CityMesh.h"

#include <algorithm>

namespace bake::city {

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
        float r = 6.5f;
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

} // namespace bake::city
