// Textures of the night city, one per material (see CityMaterial): the horizon fade, seven
// facades with rows of lit and dark windows, roof snow, streets, the glow atlas, the props
// atlas and the snow of the ground.  Painted with row 0 at the top; the model's t runs down the
// image.
#include "Content.h"

#include <algorithm>
#include <functional>

namespace bake {

namespace {

constexpr int kCell = 32; // one window bay: 4 x 4 world units

Image SnowTexture(uint32_t seed) {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float n = Fbm(x / 32.0f, y / 32.0f, 4, seed, 8);
            float drift = Fbm(x / 64.0f + 3, y / 128.0f, 2, seed + 3, 4);
            float v = 0.70f + 0.14f * n + 0.08f * drift;
            img.at(x, y) = Colour(v * 0.88f, v * 0.93f, v * 1.0f);
        }
    // Sparkles: the odd bright crystal.
    Rng rng(seed);
    for (int k = 0; k < 180; ++k)
        img.AddWrapped(rng.Int(0, 255), rng.Int(0, 255), Colour(1, 1, 1), rng.Range(0.08f, 0.25f));
    return img;
}

// ---- Facades ----

struct WindowLight {
    bool lit;
    Colour colour;
};

struct FacadeStyle {
    Colour wall;
    float wallNoise;
    int winX0, winY0, winX1, winY1; // window rectangle inside a 32x32 bay
    Colour frame;
    float litChance;
    bool floorBands; // offices: whole floors lit or dark together
    bool bricks;
    bool shutters;
    Colour shutter;
    bool arch;
    bool spandrel; // light horizontal bands between floors
    bool festive;  // small trees and wreaths in windows
};

// A warm lamp-lit colour; now and then (when allowed) the blue of a television.
Colour LitColour(Rng& rng, bool television = true) {
    static const Colour warm[] = {Hex(0xffd27a), Hex(0xffc060), Hex(0xffe3a8),
                                  Hex(0xffb45a), Hex(0xfff0c8), Hex(0xffcf8f)};
    if (television && rng.Chance(0.04f))
        return Hex(0x9fb8ff); // a television
    return warm[rng.Int(0, 5)];
}

void PaintWindow(Image& img, int x0, int y0, int x1, int y1, const FacadeStyle& st,
                 const WindowLight& light, Rng& rng) {
    int w = x1 - x0, h = y1 - y0;
    // Frame.
    img.Blend(x0 - 1, y0 - 1, x1 + 1, y1 + 1, st.frame);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float fy = float(y - y0) / h, fx = float(x - x0) / w;
            if (st.arch) { // rounded top
                float cx = (fx - 0.5f) * 2, cy = fy * h / (w * 0.5f) - 1;
                if (cy < 0 && cx * cx + cy * cy > 1) {
                    img.at(x, y) = st.frame;
                    continue;
                }
            }
            Colour c;
            if (light.lit) {
                float glow = 1.0f - 0.35f * std::fabs(fx - 0.5f) * 2 * 0.6f - 0.25f * fy;
                c = light.colour * (0.78f + 0.22f * glow);
            } else {
                float refl = 0.5f + 0.5f * std::sin((fx + fy) * 5.0f);
                c = Colour(0.04f, 0.06f, 0.11f) + Colour(0.05f, 0.07f, 0.1f) * (refl * (1 - fy));
            }
            img.at(x, y) = c;
        }
    if (light.lit) {
        // Curtains drawn to the sides, sometimes a silhouette or a little Christmas tree.
        Colour curtain = MixColour(light.colour * 0.55f, Hex(0x8a2a1a), rng.Range(0.0f, 0.6f));
        if (rng.Chance(0.6f)) {
            int cw = std::max(1, int(w * rng.Range(0.15f, 0.3f)));
            img.Blend(x0, y0, x0 + cw, y1, curtain);
            img.Blend(x1 - cw, y0, x1, y1, curtain);
        }
        if (st.festive ? rng.Chance(0.35f) : rng.Chance(0.1f)) {
            int tx = x0 + w / 2 + rng.Int(-w / 5, w / 5), base = y1 - 1,
                th = std::max(5, h * 2 / 3);
            for (int k = 0; k < th; ++k) {
                int half = (k * w / 4) / th + 1;
                img.Blend(tx - half, base - th + k, tx + half, base - th + k + 1, Hex(0x10361c));
            }
            for (int k = 0; k < 4; ++k)
                img.Over(tx + rng.Int(-w / 6, w / 6), base - rng.Int(1, th - 2),
                         k % 2 ? Hex(0xff3030) : Hex(0xffe060));
        } else if (rng.Chance(0.12f)) { // someone at the window
            int px = x0 + rng.Int(w / 4, 3 * w / 4);
            Colour sil = light.colour * 0.3f;
            img.Blend(px - w / 7, y0 + h / 2, px + w / 7, y1, sil);
            for (int dy = -h / 8; dy <= h / 8; ++dy)
                for (int dx = -h / 8; dx <= h / 8; ++dx)
                    if (dx * dx + dy * dy <= (h / 8) * (h / 8))
                        img.Over(px + dx, y0 + h / 2 - h / 8 + dy, sil);
        }
        // Mullion cross.
        img.Blend(x0 + w / 2, y0, x0 + w / 2 + 1, y1, st.frame * 0.8f);
        if (h > 14)
            img.Blend(x0, y0 + h / 3, x1, y0 + h / 3 + 1, st.frame * 0.8f);
    } else {
        img.Blend(x0 + w / 2, y0, x0 + w / 2 + 1, y1, st.frame * 0.6f);
    }
    // Snow on the sill.
    img.Blend(x0 - 2, y1 + 1, x1 + 2, y1 + 3, Colour(0.86f, 0.9f, 0.97f));
    img.Blend(x0 - 1, y1 + 3, x1 + 1, y1 + 4, Colour(0.6f, 0.63f, 0.7f, 0.6f));
    if (st.shutters) {
        int sw = std::max(3, w / 3);
        img.Blend(x0 - sw - 2, y0, x0 - 1, y1, st.shutter);
        img.Blend(x1 + 1, y0, x1 + sw + 2, y1, st.shutter);
        for (int y = y0 + 2; y < y1; y += 3) {
            img.Blend(x0 - sw - 2, y, x0 - 1, y + 1, st.shutter * 0.7f);
            img.Blend(x1 + 1, y, x1 + sw + 2, y + 1, st.shutter * 0.7f);
        }
    }
}

void PaintWall(Image& img, const FacadeStyle& st, uint32_t seed) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            float n = Fbm(x / 16.0f, y / 16.0f, 3, seed, 16);
            float streak = ValueNoise(x / 6.0f, y / 90.0f, seed + 5, 0);
            Colour c =
                st.wall * (1 - st.wallNoise + 2 * st.wallNoise * n) * (0.92f + 0.08f * streak);
            if (st.bricks) {
                int row = y / 4, off = (row % 2) * 5;
                bool mortar = (y % 4 == 3) || ((x + off) % 10 == 9);
                if (mortar)
                    c = c * 0.72f + Colour(0.06f, 0.06f, 0.07f);
                else
                    c = c * (0.9f + 0.2f * Hash((x + off) / 10, row, seed));
            }
            img.at(x, y) = c;
        }
}

// The ground-floor band (the image's last 32 rows): shop windows and doors.
void PaintGroundFloor(Image& img, const FacadeStyle& st, Rng& rng) {
    const int y0 = img.height() - kCell;
    // A cornice between the ground floor and the floors above, with snow on it.
    img.Blend(0, y0, img.width(), y0 + 3, st.frame * 0.9f);
    img.Blend(0, y0, img.width(), y0 + 1, Colour(0.85f, 0.89f, 0.96f));
    for (int bay = 0; bay < img.width() / kCell; bay += 2) {
        int x0 = bay * kCell;
        bool shop = rng.Chance(0.65f);
        if (shop) {
            Colour awning = std::vector<Colour>{Hex(0x8c1c1c), Hex(0x1f5a33), Hex(0x2b3f7a),
                                                Hex(0x7a5a1c)}[rng.Int(0, 3)];
            WindowLight l{rng.Chance(0.85f), LitColour(rng)};
            PaintWindow(img, x0 + 6, y0 + 11, x0 + 2 * kCell - 6, y0 + 29, st, l, rng);
            for (int x = x0 + 4; x < x0 + 2 * kCell - 4; ++x) { // striped awning
                Colour c = ((x / 4) % 2) ? awning : awning * 0.6f + Colour(0.3f, 0.3f, 0.3f);
                img.Blend(x, y0 + 5, x + 1, y0 + 10, c);
            }
            img.Blend(x0 + 4, y0 + 4, x0 + 2 * kCell - 4, y0 + 5, Colour(0.9f, 0.93f, 0.98f));
        } else {
            // A door with a wreath, and a lamp-lit window.
            int dx = x0 + 10;
            img.Blend(dx, y0 + 10, dx + 12, y0 + 32, Hex(0x3a2414));
            img.Blend(dx + 1, y0 + 11, dx + 11, y0 + 32, Hex(0x5a3820));
            for (int a = 0; a < 24; ++a) {
                float t = 2 * kPi * a / 24;
                img.Over(int(dx + 6 + 3.5f * std::cos(t)), int(y0 + 17 + 3.5f * std::sin(t)),
                         a % 6 == 0 ? Hex(0xd02020) : Hex(0x1d5a2a));
            }
            img.Glow(dx + 6, y0 + 9, 3.0f, Hex(0xffcf7a), 0.5f);
            WindowLight l{rng.Chance(0.7f), LitColour(rng)};
            PaintWindow(img, x0 + 34, y0 + 12, x0 + 56, y0 + 27, st, l, rng);
        }
    }
    // Snow piled at the foot of the wall.
    for (int x = 0; x < img.width(); ++x) {
        int hgt = 2 + int(3 * ValueNoise(x / 7.0f, 0, 99, 0));
        img.Blend(x, img.height() - hgt, x + 1, img.height(), Colour(0.82f, 0.86f, 0.94f));
    }
}

Image FacadeTexture(const FacadeStyle& st, uint32_t seed) {
    Image img(256, 512);
    PaintWall(img, st, seed);
    Rng rng(seed);
    const int rows = img.height() / kCell - 1; // window rows above the ground floor
    for (int r = 0; r < rows; ++r) {
        bool floorLit = rng.Chance(0.55f);
        Colour floorColour = LitColour(rng, false);
        if (st.spandrel)
            img.Blend(0, r * kCell + 28, img.width(), r * kCell + 32, st.frame);
        for (int c = 0; c < img.width() / kCell; ++c) {
            WindowLight l;
            if (st.floorBands) {
                l.lit = floorLit ? rng.Chance(0.85f) : rng.Chance(0.12f);
                l.colour = floorLit ? floorColour : LitColour(rng);
            } else {
                l.lit = rng.Chance(st.litChance);
                l.colour = LitColour(rng);
            }
            l.colour = l.colour * rng.Range(0.82f, 1.0f); // some lamps are dimmer
            PaintWindow(img, c * kCell + st.winX0, r * kCell + st.winY0, c * kCell + st.winX1,
                        r * kCell + st.winY1, st, l, rng);
        }
    }
    PaintGroundFloor(img, st, rng);
    return img;
}

std::vector<FacadeStyle> FacadeStyles() {
    std::vector<FacadeStyle> s(7);
    // 1 brick town house
    s[0] = {Hex(0x5c2a1e), 0.12f, 10,    6,        22,    24,    Hex(0xcfc6b8), 0.5f,
            false,         true,  false, Colour(), false, false, false};
    // 2 concrete office
    s[1] = {Hex(0x5a5c62), 0.08f, 3,     7,        29,    25,   Hex(0x3a3c42), 0.45f,
            true,          false, false, Colour(), false, true, false};
    // 3 glass tower
    s[2] = {Hex(0x141c2c), 0.1f,  2,     3,        30,    29,    Hex(0x2a3344), 0.4f,
            true,          false, false, Colour(), false, false, false};
    // 4 sandstone with arched windows
    s[3] = {Hex(0x7d6a52), 0.1f,          11,   6,     21,  26, Hex(0xbfae92), 0.5f, false, false,
            true,          Hex(0x1f3d2c), true, false, true};
    // 5 painted timber, festive
    s[4] = {Hex(0x22384a), 0.06f, 9,     8,        23,    24,    Hex(0xe6e2da), 0.6f,
            false,         false, false, Colour(), false, false, true};
    // 6 brown stone, tall windows
    s[5] = {Hex(0x4a3a34), 0.1f, 9,     4,        23,    27,    Hex(0x8a7a6e), 0.5f,
            false,         true, false, Colour(), false, false, false};
    // 7 pale plaster with red shutters
    s[6] = {Hex(0x8a7a60), 0.08f,         11,    7,     21,  24, Hex(0xe8e0d0), 0.55f, false, false,
            true,          Hex(0x7a1e1a), false, false, true};
    return s;
}

// ---- Roofs, streets, glows, props, horizon ----

Image RoofTexture() {
    Image img = SnowTexture(808);
    // Faint ridges of wind-blown snow.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float r =
                ValueNoise(x / 10.0f + Fbm(x / 40.0f, y / 40.0f, 2, 3, 0) * 3, y / 60.0f, 9, 0);
            Colour& c = img.at(x, y);
            c = c * (0.95f + 0.08f * r);
        }
    return img;
}

Image StreetTexture() {
    Image img(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 128; ++x) {
            // Across the road: snow banks at both kerbs, slush, two pairs of tyre tracks.
            float u = x / 127.0f;
            float n = Fbm(x / 12.0f, y / 12.0f, 3, 41, 0);
            Colour asphalt = Colour(0.16f, 0.16f, 0.18f) * (0.8f + 0.4f * n);
            Colour slush = Colour(0.5f, 0.52f, 0.58f) * (0.8f + 0.3f * n);
            float snowCover = 0.55f + 0.45f * Fbm(x / 9.0f, y / 24.0f, 3, 43, 0);
            auto track = [&](float c) { return std::exp(-((u - c) * (u - c)) / 0.0012f); };
            float tracks = track(0.2f) + track(0.33f) + track(0.67f) + track(0.8f);
            Colour c = MixColour(slush, asphalt, Clamp01(tracks * 1.2f) * snowCover + 0.15f);
            float bank = SmoothStep(0.1f, 0.0f, u) + SmoothStep(0.9f, 1.0f, u);
            bank = Clamp01(bank + 0.03f * std::sin(y * 0.3f));
            c = MixColour(c, Colour(0.8f, 0.84f, 0.92f), bank);
            img.at(x, y) = c;
        }
    for (int y = 0; y < 256; ++y)
        for (int x = 128; x < 256; ++x) {
            float n = Fbm(x / 10.0f, y / 10.0f, 3, 47, 0);
            Colour c =
                MixColour(Colour(0.2f, 0.2f, 0.23f), Colour(0.52f, 0.55f, 0.62f), 0.45f + 0.4f * n);
            // Zebra crossings half buried in snow on all four sides.
            int lx = x - 128, ly = y;
            bool stripeX = (ly < 24 || ly > 231) && (lx % 16) < 8 && lx > 16 && lx < 112;
            bool stripeY = (lx < 24 || lx > 103) && (ly % 16) < 8 && ly > 32 && ly < 224;
            if (stripeX || stripeY)
                c = MixColour(c, Colour(0.85f, 0.87f, 0.9f), 0.7f);
            img.at(x, y) = c;
        }
    return img;
}

void RadialGlow(Image& img, int x0, int y0, int size, Colour c, float power) {
    float r = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::pow(Clamp01(1 - d), power);
            float core = std::pow(Clamp01(1 - d * 2.5f), 2.0f);
            Colour out = MixColour(c, Colour(1, 1, 0.95f), core * 0.7f);
            out.a = Clamp01(a * 0.9f + core * 0.3f);
            img.at(x0 + x, y0 + y) = out;
        }
}

Image GlowTexture() {
    Image img(256, 256, Colour(0, 0, 0, 0));
    RadialGlow(img, 0, 0, 128, Hex(0xffc46a), 2.2f);
    // A string of coloured bulbs, repeating along s (8 per 256 pixels).
    static const Colour bulbs[4] = {Hex(0xff3a2a), Hex(0x3aff5a), Hex(0x4a7aff), Hex(0xffd040)};
    for (int k = 0; k < 8; ++k) {
        float cx = k * 32 + 16, cy = 128 + 16 + (k % 2 ? 2 : -1);
        for (int y = 128; y < 160; ++y)
            for (int x = k * 32; x < k * 32 + 32; ++x) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                float d = std::sqrt(dx * dx + dy * dy);
                float a = std::exp(-d * d / 40.0f) + 0.6f * std::exp(-d * d / 6.0f);
                Colour c =
                    MixColour(bulbs[k % 4], Colour(1, 1, 1), Clamp01(std::exp(-d * d / 4.0f)));
                c.a = Clamp01(a);
                img.at(x, y) = c;
            }
        // The wire.
        for (int x = k * 32; x < k * 32 + 32; ++x) {
            float sag = 130 + 4 * std::sin((x % 32) / 32.0f * kPi);
            img.Over(x, int(sag), Colour(0.05f, 0.08f, 0.05f, 0.5f));
        }
    }
    static const Colour colours[4] = {Hex(0xff3020), Hex(0x30ff60), Hex(0x4070ff), Hex(0xffcc40)};
    for (int k = 0; k < 4; ++k)
        RadialGlow(img, k * 64, 176, 64, colours[k], 1.8f);
    return img;
}

Image PropsTexture() {
    Image img(256, 256);
    auto region = [&](int x0, int y0, int x1, int y1,
                      const std::function<Colour(float, float)>& f) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                img.at(x, y) = f(float(x - x0) / (x1 - x0), float(y - y0) / (y1 - y0));
    };
    // Pine needles with snow on the upper side of the branches (t runs apex to rim).
    auto pine = [](uint32_t seed, Colour green) {
        return [=](float u, float v) {
            float n = Fbm(u * 12, v * 6, 4, seed, 0);
            float clumps = Fbm(u * 20 + 7, v * 10, 3, seed + 1, 0);
            Colour c = green * (0.6f + 0.8f * n);
            // Snow lies on the clumps and thickens towards the tips of the branches.
            float snow = SmoothStep(0.5f, 0.68f, clumps + 0.25f * v - 0.1f) * 0.85f;
            return MixColour(c, Colour(0.82f, 0.87f, 0.96f), snow);
        };
    };
    region(0, 0, 128, 128, pine(61, Hex(0x1c3a26)));
    // The Christmas tree: rich green, a dusting of snow and a gold garland winding round.
    region(0, 192, 128, 256, [](float u, float v) {
        float n = Fbm(u * 16, v * 6, 3, 67, 0);
        Colour c = Hex(0x1f5a2e) * (0.7f + 0.6f * n) + Colour(0.02f, 0.03f, 0.0f) * v;
        float dust = SmoothStep(0.62f, 0.75f, Fbm(u * 24 + 3, v * 8, 3, 68, 0) + 0.1f * v);
        c = MixColour(c, Colour(0.85f, 0.9f, 0.97f), dust * 0.7f);
        float g = u * 3 + v * 0.9f;
        float garland = std::fabs(g - std::floor(g) - 0.5f);
        if (garland < 0.035f)
            c = MixColour(Hex(0xffe080), Hex(0xc08a20), garland / 0.035f);
        return c;
    });
    region(128, 0, 192, 64, [](float u, float v) {
        return Hex(0x23262c) * (0.8f + 0.3f * ValueNoise(u * 8, v * 8, 71, 0));
    });
    region(192, 0, 256, 64, [](float u, float v) {
        float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
        return MixColour(Hex(0xfff6dc), Hex(0xffc870), Clamp01(d * 1.5f));
    });
    region(128, 64, 192, 128, [](float u, float v) {
        return Hex(0x3a2618) * (0.7f + 0.5f * ValueNoise(u * 4, v * 24, 73, 0));
    });
    region(192, 64, 256, 128, [](float u, float v) {
        return MixColour(Hex(0xffe27a), Hex(0xd9a020), Clamp01(std::fabs(u - v)));
    });
    static const Colour bulbs[4] = {Hex(0xff2a20), Hex(0x30ff50), Hex(0x3a6aff), Hex(0xffd040)};
    for (int k = 0; k < 4; ++k)
        region(k * 64, 128, k * 64 + 64, 192, [&, k](float u, float v) {
            float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
            return MixColour(Colour(1, 1, 1), bulbs[k], Clamp01(d * 2.2f));
        });
    region(128, 192, 192, 256, [](float u, float v) {
        return Colour(0.84f, 0.88f, 0.96f) * (0.92f + 0.08f * ValueNoise(u * 6, v * 6, 79, 0));
    });
    region(192, 192, 256, 256,
           [](float u, float v) { return Hex(0x2a2a30) * (0.8f + 0.2f * u * v); });
    return img;
}

// Snow that fades into the night towards the horizon; t runs outwards.
Image HorizonTexture() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float t = y / 127.0f;
            float n = Fbm(x / 16.0f, y / 16.0f, 3, 91, 8);
            Colour snow = Colour(0.72f, 0.76f, 0.82f) * (0.93f + 0.1f * n);
            Colour night = Hex(0x141a36);
            img.at(x, y) = MixColour(snow, night, SmoothStep(0.15f, 1.0f, t));
        }
    return img;
}

} // namespace

std::vector<PackageImage> BuildCityTextures() {
    std::vector<PackageImage> t;
    t.push_back({HorizonTexture(), false, 0});
    std::vector<FacadeStyle> styles = FacadeStyles();
    for (size_t k = 0; k < styles.size(); ++k)
        t.push_back({FacadeTexture(styles[k], 300 + uint32_t(k) * 17), false, 0});
    t.push_back({RoofTexture(), false, 0});
    t.push_back({StreetTexture(), false, 0});
    t.push_back({GlowTexture(), true, 0});
    t.push_back({PropsTexture(), false, 0});
    t.push_back({SnowTexture(17), false, 0});
    return t;
}

} // namespace bake
