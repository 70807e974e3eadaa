#include "Image.h"

#include <algorithm>

namespace bake {

Image::Image(int width, int height, Colour fill)
    : w_(width), h_(height), px_(size_t(width) * height, fill) {}

Colour Image::Sample(float x, float y) const {
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = int(fx), y0 = int(fy);
    float tx = x - fx, ty = y - fy;
    auto get = [&](int xx, int yy) {
        return px_[size_t(((yy % h_) + h_) % h_) * w_ + ((xx % w_) + w_) % w_];
    };
    Colour top = MixColour(get(x0, y0), get(x0 + 1, y0), tx);
    Colour bottom = MixColour(get(x0, y0 + 1), get(x0 + 1, y0 + 1), tx);
    return MixColour(top, bottom, ty);
}

void Image::Fill(Colour c) {
    std::fill(px_.begin(), px_.end(), c);
}

void Image::Blend(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(w_, x1); ++x)
            Over(x, y, c);
}

void Image::Over(int x, int y, Colour c, float amount) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_)
        return;
    Colour& d = at(x, y);
    float a = Clamp01(c.a * amount);
    d.r = Mix(d.r, c.r, a);
    d.g = Mix(d.g, c.g, a);
    d.b = Mix(d.b, c.b, a);
    d.a = a + d.a * (1 - a);
}

void Image::AddWrapped(int x, int y, Colour c, float amount) {
    Colour& d = wrap(x, y);
    d.r += c.r * amount;
    d.g += c.g * amount;
    d.b += c.b * amount;
}

void Image::Glow(float cx, float cy, float r, Colour c, float amount) {
    int reach = int(std::ceil(r * 3));
    for (int y = int(cy) - reach; y <= int(cy) + reach; ++y)
        for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float g = std::exp(-(dx * dx + dy * dy) / (2 * r * r));
            if (g > 0.002f)
                AddWrapped(x, y, c, amount * g);
        }
}

void Image::Blur(int radius, int passes) {
    if (radius <= 0)
        return;
    std::vector<Colour> tmp(px_.size());
    float norm = 1.0f / (2 * radius + 1);
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                Colour s(0, 0, 0, 0);
                for (int k = -radius; k <= radius; ++k) {
                    const Colour& c = wrap(x + k, y);
                    s.r += c.r, s.g += c.g, s.b += c.b, s.a += c.a;
                }
                tmp[size_t(y) * w_ + x] = Colour(s.r * norm, s.g * norm, s.b * norm, s.a * norm);
            }
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                Colour s(0, 0, 0, 0);
                for (int k = -radius; k <= radius; ++k) {
                    const Colour& c = tmp[size_t(((y + k) % h_ + h_) % h_) * w_ + x];
                    s.r += c.r, s.g += c.g, s.b += c.b, s.a += c.a;
                }
                at(x, y) = Colour(s.r * norm, s.g * norm, s.b * norm, s.a * norm);
            }
    }
}

std::vector<unsigned char> Image::ToBytes(bool withAlpha) const {
    int stride = withAlpha ? 4 : 3;
    std::vector<unsigned char> out(size_t(w_) * h_ * stride);
    auto q = [](float v) { return (unsigned char)std::lround(Clamp01(v) * 255.0f); };
    for (int y = 0; y < h_; ++y) {
        const Colour* row = &px_[size_t(h_ - 1 - y) * w_];
        unsigned char* o = &out[size_t(y) * w_ * stride];
        for (int x = 0; x < w_; ++x, o += stride) {
            o[0] = q(row[x].r);
            o[1] = q(row[x].g);
            o[2] = q(row[x].b);
            if (withAlpha)
                o[3] = q(row[x].a);
        }
    }
    return out;
}

float ValueNoise(float x, float y, uint32_t seed, int period) {
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = int(fx), y0 = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto h = [&](int xx, int yy) {
        if (period > 0) {
            xx = ((xx % period) + period) % period;
            yy = ((yy % period) + period) % period;
        }
        return Hash(xx, yy, seed);
    };
    return Mix(Mix(h(x0, y0), h(x0 + 1, y0), tx), Mix(h(x0, y0 + 1), h(x0 + 1, y0 + 1), tx), ty);
}

float Fbm(float x, float y, int octaves, uint32_t seed, int period) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * ValueNoise(x, y, seed + i * 101u, period);
        norm += amp;
        amp *= 0.5f;
        x *= 2, y *= 2;
        if (period > 0)
            period *= 2;
    }
    return sum / norm;
}

} // namespace bake
