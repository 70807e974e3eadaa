// The night sky: a sphere seen from inside.  The upper part (down to 5 degrees below the
// horizon) carries one texture in an azimuthal projection centred on the zenith, painted
// pixel by pixel from the direction each texel shows, so stars and the moon keep their shape;
// the lower part carries a small fade to black.  Drawn unlit at 500 times its stored size.
#include "Content.h"
#include "MeshBuilder.h"

namespace bake {

namespace {

constexpr float kUpperLimit = 95.0f * kPi / 180; // zenith angle where the upper texture ends
constexpr int kSkySize = 1024;

Vec3 DirectionOf(float zenith, float azimuth) {
    return Vec3(std::sin(zenith) * std::cos(azimuth), std::cos(zenith),
                std::sin(zenith) * std::sin(azimuth));
}

UV SkyUV(float zenith, float azimuth) {
    float r = 0.5f * zenith / kUpperLimit;
    return UV{0.5f + r * std::cos(azimuth), 0.5f + r * std::sin(azimuth)};
}

// Colour of the empty sky by elevation (radians): navy at the zenith, a lighter, faintly
// violet band at the horizon, with the warm glow of the town low down.
Colour SkyGradient(float elevation) {
    float e = elevation * 180 / kPi;
    Colour zenith = Hex(0x02040f), mid = Hex(0x081433), low = Hex(0x1a2650),
           horizon = Hex(0x2e3260);
    Colour c;
    if (e > 35)
        c = MixColour(mid, zenith, SmoothStep(35, 90, e));
    else if (e > 8)
        c = MixColour(low, mid, SmoothStep(8, 35, e));
    else
        c = MixColour(horizon, low, SmoothStep(-2, 8, e));
    float townGlow = std::exp(-std::max(0.0f, e + 1) / 4.0f) * 0.12f;
    c = c + Colour(townGlow * 0.9f, townGlow * 0.6f, townGlow * 0.4f);
    if (e < -2)
        c = MixColour(c, Hex(0x141a36), SmoothStep(-2, -5, e));
    return c;
}

struct Moon {
    Vec3 dir;
    float radius; // radians
};

void PaintMoon(Image& img, const Moon& moon, const std::vector<Vec3>& dirs) {
    Vec3 right = Normalized(Cross(moon.dir, Vec3(0, 1, 0)));
    Vec3 up = Cross(right, moon.dir);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Vec3& d = dirs[size_t(y) * img.width() + x];
            if (d.y < -0.5f)
                continue;
            float ang = std::acos(std::min(1.0f, Dot(d, moon.dir)));
            Colour& c = img.at(x, y);
            // Halo: a soft glow over a wide part of the sky.
            float halo = 0.16f * std::exp(-ang / (moon.radius * 2.2f)) +
                         0.05f * std::exp(-ang / (moon.radius * 9));
            c = c + Colour(0.55f, 0.6f, 0.75f) * halo;
            if (ang < moon.radius * 1.02f) {
                float px = Dot(d, right) / moon.radius, py = Dot(d, up) / moon.radius;
                float rr = std::min(1.0f, px * px + py * py);
                float limb = 0.75f + 0.25f * std::sqrt(1 - rr);
                float maria = Fbm(px * 2.2f + 5, py * 2.2f + 3, 4, 123, 0);
                float craters = Fbm(px * 7, py * 7, 3, 321, 0);
                float v = limb * (0.98f - 0.32f * SmoothStep(0.45f, 0.7f, maria) - 0.08f * craters);
                Colour disc = Colour(1.0f, 0.97f, 0.88f) * v;
                float edge = SmoothStep(1.02f, 0.96f, std::sqrt(px * px + py * py));
                c = MixColour(c, disc, edge);
            }
        }
}

void PaintStars(Image& img, Rng& rng, float upperLimit) {
    // The Milky Way: a great circle tilted across the sky.
    Vec3 galacticPole = Normalized(Vec3(0.45f, 0.5f, -0.74f));
    auto splat = [&](Vec3 d, float brightness, Colour tint, float sigma) {
        float zen = std::acos(std::max(-1.0f, std::min(1.0f, d.y)));
        if (zen > upperLimit)
            return;
        float az = std::atan2(d.z, d.x);
        UV uv = SkyUV(zen, az);
        float extinction = SmoothStep(0.0f, 0.35f, d.y); // dimmer near the horizon
        img.Glow(uv.s * img.width(), uv.t * img.height(), sigma, tint, brightness * extinction);
    };
    auto randomDir = [&]() {
        Vec3 d;
        do {
            d = Vec3(rng.Gauss(), rng.Gauss(), rng.Gauss());
        } while (Length(d) < 1e-3f);
        d = Normalized(d);
        d.y = std::fabs(d.y);
        return d;
    };
    for (int k = 0; k < 3200; ++k) {
        Vec3 d = randomDir();
        float m = std::pow(rng.Uniform(), 5.0f); // many faint, few bright
        float tintT = rng.Uniform();
        Colour tint = tintT < 0.3f ? Colour(0.75f, 0.85f, 1.0f)
                                   : (tintT > 0.85f ? Colour(1.0f, 0.85f, 0.65f) : Colour(1, 1, 1));
        splat(d, 0.25f + 1.6f * m, tint, 0.42f + 0.3f * m);
    }
    // Faint stars crowding along the band.
    for (int k = 0; k < 3500; ++k) {
        Vec3 d = randomDir();
        float b = Dot(d, galacticPole);
        if (std::fabs(b) > 0.25f * rng.Uniform())
            continue;
        splat(d, 0.12f + 0.2f * rng.Uniform(), Colour(0.9f, 0.92f, 1.0f), 0.4f);
    }
}

Image SkyTexture(const Moon& moon) {
    Image img(kSkySize, kSkySize);
    std::vector<Vec3> dirs(size_t(kSkySize) * kSkySize);
    Vec3 galacticPole = Normalized(Vec3(0.45f, 0.5f, -0.74f));
    for (int y = 0; y < kSkySize; ++y)
        for (int x = 0; x < kSkySize; ++x) {
            float dx = ((x + 0.5f) / kSkySize - 0.5f) * 2, dy = ((y + 0.5f) / kSkySize - 0.5f) * 2;
            float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            float zen = r * kUpperLimit, az = std::atan2(dy, dx);
            Vec3 d = DirectionOf(zen, az);
            dirs[size_t(y) * kSkySize + x] = d;
            Colour c = SkyGradient(kPi / 2 - zen);
            // A faint glowing band of the Milky Way, mottled.
            float b = Dot(d, galacticPole);
            float band = std::exp(-b * b / 0.02f) * SmoothStep(0.02f, 0.3f, d.y);
            float mottle = Fbm(d.x * 6 + 10, d.z * 6 + d.y * 3, 4, 55, 0);
            c = c + Colour(0.05f, 0.055f, 0.075f) * (band * (0.4f + 1.2f * mottle));
            img.at(x, y) = c;
        }
    Rng rng(1224);
    PaintStars(img, rng, kUpperLimit);
    PaintMoon(img, moon, dirs);
    return img;
}

Image LowerTexture() {
    Image img(16, 64);
    for (int y = 0; y < 64; ++y) {
        Colour c =
            MixColour(SkyGradient(-5 * kPi / 180), Hex(0x020308), SmoothStep(0, 40, float(y)));
        for (int x = 0; x < 16; ++x)
            img.at(x, y) = c;
    }
    return img;
}

MS3DModelDesc SkyModel() {
    MeshBuilder m;
    m.Material("night sky");
    m.Material("below the horizon");
    const int slices = 48, upperStacks = 24, lowerStacks = 6;
    const float R = kSkyStoredRadius;
    auto ring = [&](float zen) {
        std::vector<int> ids;
        for (int i = 0; i < slices; ++i)
            ids.push_back(m.Vertex(DirectionOf(zen, 2 * kPi * i / slices) * R));
        return ids;
    };
    // Upper part: a fan at the zenith, then rings.  Normals point inwards: we look from inside.
    m.Group("sky", 0);
    int top = m.Vertex(Vec3(0, R, 0));
    std::vector<float> zens;
    for (int j = 1; j <= upperStacks; ++j)
        zens.push_back(kUpperLimit * j / upperStacks);
    std::vector<std::vector<int>> rings;
    for (float z : zens)
        rings.push_back(ring(z));
    auto inward = [](float zen, float az) { return -DirectionOf(zen, az); };
    for (int i = 0; i < slices; ++i) {
        float a0 = 2 * kPi * i / slices, a1 = 2 * kPi * (i + 1) / slices;
        m.Tri(top, rings[0][i], rings[0][(i + 1) % slices], Vec3(0, -1, 0), inward(zens[0], a0),
              inward(zens[0], a1), UV{0.5f, 0.5f}, SkyUV(zens[0], a0), SkyUV(zens[0], a1));
    }
    for (size_t j = 0; j + 1 < rings.size(); ++j)
        for (int i = 0; i < slices; ++i) {
            int i1 = (i + 1) % slices;
            float a0 = 2 * kPi * i / slices, a1 = 2 * kPi * (i + 1) / slices;
            float z0 = zens[j], z1 = zens[j + 1];
            m.Tri(rings[j][i], rings[j + 1][i], rings[j + 1][i1], inward(z0, a0), inward(z1, a0),
                  inward(z1, a1), SkyUV(z0, a0), SkyUV(z1, a0), SkyUV(z1, a1));
            m.Tri(rings[j][i], rings[j + 1][i1], rings[j][i1], inward(z0, a0), inward(z1, a1),
                  inward(z0, a1), SkyUV(z0, a0), SkyUV(z1, a1), SkyUV(z0, a1));
        }
    // Lower part down to the nadir.
    m.Group("below", 1);
    std::vector<int> prev = rings.back();
    float prevZen = kUpperLimit;
    for (int j = 1; j <= lowerStacks; ++j) {
        float zen = kUpperLimit + (kPi - kUpperLimit) * j / lowerStacks;
        float t0 = float(j - 1) / lowerStacks, t1 = float(j) / lowerStacks;
        if (j == lowerStacks) {
            int bottom = m.Vertex(Vec3(0, -R, 0));
            for (int i = 0; i < slices; ++i) {
                float a0 = 2 * kPi * i / slices, a1 = 2 * kPi * (i + 1) / slices;
                m.Tri(prev[i], bottom, prev[(i + 1) % slices], inward(prevZen, a0), Vec3(0, 1, 0),
                      inward(prevZen, a1), UV{0.2f, t0}, UV{0.5f, t1}, UV{0.8f, t0});
            }
            break;
        }
        std::vector<int> cur = ring(zen);
        for (int i = 0; i < slices; ++i) {
            int i1 = (i + 1) % slices;
            float a0 = 2 * kPi * i / slices, a1 = 2 * kPi * (i + 1) / slices;
            m.Tri(prev[i], cur[i], cur[i1], inward(prevZen, a0), inward(zen, a0), inward(zen, a1),
                  UV{0.2f, t0}, UV{0.2f, t1}, UV{0.8f, t1});
            m.Tri(prev[i], cur[i1], prev[i1], inward(prevZen, a0), inward(zen, a1),
                  inward(prevZen, a1), UV{0.2f, t0}, UV{0.8f, t1}, UV{0.8f, t0});
        }
        prev = cur;
        prevZen = zen;
    }
    m.desc.animationFps = 24;
    return m.desc;
}

} // namespace

ModelPackage BuildSky() {
    ModelPackage p;
    p.model = SkyModel();
    Moon moon{Normalized(DirectionOf((90 - 31) * kPi / 180, 0.7f)), 2.4f * kPi / 180};
    p.textures.push_back({SkyTexture(moon), false, 0});
    p.textures.push_back({LowerTexture(), false, 0});
    return p;
}

} // namespace bake
