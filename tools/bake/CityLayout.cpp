#include "CityLayout.h"

#include <algorithm>

namespace bake {

namespace {

constexpr int kLines = 11;        // street lines each way, -400..400
constexpr float kSidewalk = 3.0f; // snow between the kerb and the lots
constexpr int kPlazaI = 5, kPlazaJ = 4;

struct Rect {
    float x0, z0, x1, z1;
};

float Round4(float v) {
    return 4.0f * std::floor(v / 4.0f);
}

void SplitLots(Rect r, std::vector<Rect>& out, Rng& rng) {
    float w = r.x1 - r.x0, d = r.z1 - r.z0, big = std::max(w, d);
    if (big > 46 || (big > 30 && rng.Chance(0.55f))) {
        float t = rng.Range(0.36f, 0.64f);
        if (w >= d) {
            float x = r.x0 + w * t;
            SplitLots({r.x0, r.z0, x, r.z1}, out, rng);
            SplitLots({x, r.z0, r.x1, r.z1}, out, rng);
        } else {
            float z = r.z0 + d * t;
            SplitLots({r.x0, r.z0, r.x1, z}, out, rng);
            SplitLots({r.x0, z, r.x1, r.z1}, out, rng);
        }
        return;
    }
    out.push_back(r);
}

int PickStyle(float height, Rng& rng) {
    static const int tall[] = {2, 3, 6, 4};
    static const int mid[] = {1, 4, 6, 2, 1};
    static const int low[] = {5, 7, 4, 1, 5, 7};
    if (height >= 72)
        return tall[rng.Int(0, 3)];
    if (height >= 40)
        return mid[rng.Int(0, 4)];
    return low[rng.Int(0, 5)];
}

Building MakeBuilding(Rect lot, Rng& rng) {
    Building b{};
    float cx = (lot.x0 + lot.x1) / 2, cz = (lot.z0 + lot.z1) / 2;
    float w = Round4(lot.x1 - lot.x0 - 2 * rng.Range(0.5f, 2.2f));
    float d = Round4(lot.z1 - lot.z0 - 2 * rng.Range(0.5f, 2.2f));
    b.x0 = cx - w / 2, b.x1 = cx + w / 2, b.z0 = cz - d / 2, b.z1 = cz + d / 2;
    float dist = std::min(1.0f, std::sqrt(cx * cx + cz * cz) / 430.0f);
    float hn = std::pow(1 - dist, 1.3f) * rng.Range(0.45f, 1.15f) + rng.Range(0.0f, 0.12f);
    if (dist < 0.5f && rng.Chance(0.14f))
        hn = rng.Range(0.82f, 1.0f);
    hn = Clamp01(hn);
    b.height = 20 + Round4(100 * hn + 2);
    b.height = std::min(120.0f, std::max(20.0f, b.height));
    b.style = PickStyle(b.height, rng);
    float small = std::min(w, d);
    if (b.height >= 64 && small >= 28 && rng.Chance(0.5f)) {
        b.baseHeight = std::max(16.0f, Round4(b.height * rng.Range(0.28f, 0.5f)));
        b.inset = small >= 44 ? 8 : 4;
    }
    b.antenna = b.height >= 96 && rng.Chance(0.6f);
    b.lights = b.height <= 44 && rng.Chance(0.5f);
    bool homely = b.style == 1 || b.style == 4 || b.style == 5 || b.style == 7;
    if (b.baseHeight == 0 && b.height <= 36 && homely && rng.Chance(0.65f))
        b.ridge = std::min(7.0f, 0.4f * small);
    return b;
}

// A stone church, its tower towards the plaza (east), with a spire; pines round it.
void AddChurch(CityLayout& c, Rect block, Rng& rng) {
    float cx = (block.x0 + block.x1) / 2, cz = (block.z0 + block.z1) / 2;
    Building nave{};
    nave.x0 = cx - 26, nave.x1 = cx + 14, nave.z0 = cz - 10, nave.z1 = cz + 10;
    nave.height = 20;
    nave.style = 4;
    nave.ridge = 8;
    nave.lights = true;
    nave.tallWindows = true;
    Building tower{};
    tower.x0 = cx + 14, tower.x1 = cx + 26, tower.z0 = cz - 6, tower.z1 = cz + 6;
    tower.height = 40;
    tower.style = 4;
    tower.spire = 26;
    tower.tallWindows = true;
    c.buildings.push_back(nave);
    c.buildings.push_back(tower);
    for (float x = block.x0 + 3; x < block.x1 - 2; x += rng.Range(8, 12)) {
        c.trees.push_back({x, block.z0 + 3, rng.Range(7, 10)});
        c.trees.push_back({x, block.z1 - 3, rng.Range(7, 10)});
    }
}

} // namespace

CityLayout MakeCityLayout() {
    CityLayout c;
    Rng rng(20261224);
    float xs[kLines], zs[kLines], wx[kLines], wz[kLines];
    for (int k = 0; k < kLines; ++k) {
        bool edge = k == 0 || k == kLines - 1;
        xs[k] = -400 + 80 * k + (edge ? 0 : rng.Range(-9, 9));
        zs[k] = -400 + 80 * k + (edge ? 0 : rng.Range(-9, 9));
        wx[k] = k == 5 ? 20 : 14;
        wz[k] = k == 5 ? 20 : 14;
    }
    // Segments between crossings, then the crossings.
    for (int i = 0; i < kLines; ++i)
        for (int j = 0; j + 1 < kLines; ++j) {
            c.segments.push_back(
                {false, xs[i], wx[i], zs[j] + wz[j] / 2, zs[j + 1] - wz[j + 1] / 2});
            c.segments.push_back(
                {true, zs[i], wz[i], xs[j] + wx[j] / 2, xs[j + 1] - wx[j + 1] / 2});
        }
    for (int i = 0; i < kLines; ++i)
        for (int j = 0; j < kLines; ++j)
            c.crossings.push_back(
                {xs[i] - wx[i] / 2, zs[j] - wz[j] / 2, xs[i] + wx[i] / 2, zs[j] + wz[j] / 2});

    // Lamps every 52 units, alternating sides, their arms over the road.
    for (const StreetSegment& s : c.segments) {
        int side = 1;
        for (float t = s.a + 12; t < s.b - 6; t += 52, side = -side) {
            float off = s.width / 2 + 1.2f;
            if (s.alongX)
                c.lamps.push_back({t, s.centre + side * off, Vec3(0, 0, float(-side))});
            else
                c.lamps.push_back({s.centre + side * off, t, Vec3(float(-side), 0, 0)});
        }
    }

    // Blocks: lots with buildings, or parks with pines; the plaza holds the Christmas tree.
    for (int i = 0; i + 1 < kLines; ++i)
        for (int j = 0; j + 1 < kLines; ++j) {
            Rect block{xs[i] + wx[i] / 2 + kSidewalk, zs[j] + wz[j] / 2 + kSidewalk,
                       xs[i + 1] - wx[i + 1] / 2 - kSidewalk,
                       zs[j + 1] - wz[j + 1] / 2 - kSidewalk};
            bool plaza = i == kPlazaI && j == kPlazaJ;
            if (i == kPlazaI - 1 && j == kPlazaJ) { // the church beside the plaza
                AddChurch(c, block, rng);
                continue;
            }
            if (plaza || rng.Chance(0.05f)) {
                if (plaza) {
                    c.plazaX = (block.x0 + block.x1) / 2;
                    c.plazaZ = (block.z0 + block.z1) / 2;
                }
                // Pines round the edge, a few more inside ordinary parks.
                for (float x = block.x0 + 3; x < block.x1 - 2; x += rng.Range(7, 11)) {
                    c.trees.push_back({x, block.z0 + 3, rng.Range(7, 11)});
                    c.trees.push_back({x, block.z1 - 3, rng.Range(7, 11)});
                }
                for (float z = block.z0 + 12; z < block.z1 - 10; z += rng.Range(7, 11)) {
                    c.trees.push_back({block.x0 + 3, z, rng.Range(7, 11)});
                    c.trees.push_back({block.x1 - 3, z, rng.Range(7, 11)});
                }
                if (!plaza)
                    for (int k = 0; k < 6; ++k)
                        c.trees.push_back({rng.Range(block.x0 + 10, block.x1 - 10),
                                           rng.Range(block.z0 + 10, block.z1 - 10),
                                           rng.Range(8, 14)});
                continue;
            }
            std::vector<Rect> lots;
            SplitLots(block, lots, rng);
            for (const Rect& lot : lots) {
                if (lot.x1 - lot.x0 < 16 || lot.z1 - lot.z0 < 16) {
                    c.trees.push_back(
                        {(lot.x0 + lot.x1) / 2, (lot.z0 + lot.z1) / 2, rng.Range(6, 9)});
                    continue;
                }
                c.buildings.push_back(MakeBuilding(lot, rng));
            }
        }

    // A forest round the town, thinning towards the horizon.
    for (int k = 0; k < 200;) {
        float a = rng.Range(0, 2 * kPi);
        float r = 445 + 450 * std::pow(rng.Uniform(), 1.6f);
        float x = std::cos(a) * r, z = std::sin(a) * r;
        if (std::fabs(x) < 425 && std::fabs(z) < 425)
            continue; // inside the town
        c.trees.push_back({x, z, rng.Range(8, 17)});
        ++k;
    }
    return c;
}

} // namespace bake
