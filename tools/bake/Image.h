// A floating-point RGBA image for painting textures, and its conversion to the 8-bit,
// bottom-row-first pixel layout that the TGA writer takes.  Row 0 is the TOP row while
// painting (as in every paint program); ToBytes flips it.
#pragma once

#include "BakeMath.h"

#include <vector>

namespace bake {

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
    Colour() = default;
    Colour(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    Colour operator*(float s) const { return {r * s, g * s, b * s, a}; }
    Colour operator+(Colour o) const { return {r + o.r, g + o.g, b + o.b, a}; }
};

inline Colour MixColour(Colour a, Colour b, float t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
// From 0xRRGGBB.
inline Colour Hex(unsigned rgb, float a = 1) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

class Image {
  public:
    Image(int width, int height, Colour fill = Colour(0, 0, 0, 1));
    int width() const { return w_; }
    int height() const { return h_; }
    Colour& at(int x, int y) { return px_[size_t(y) * w_ + x]; }
    const Colour& at(int x, int y) const { return px_[size_t(y) * w_ + x]; }
    // Wraps coordinates: textures repeat.
    Colour& wrap(int x, int y) { return at(((x % w_) + w_) % w_, ((y % h_) + h_) % h_); }
    // Bilinear sample with wrapping, coordinates in pixels.
    Colour Sample(float x, float y) const;

    void Fill(Colour c);
    // Paints `c` over the rectangle [x0, x1) x [y0, y1) with coverage `c.a`; clipped.
    void Blend(int x0, int y0, int x1, int y1, Colour c);
    // Alpha-composites `c` (with coverage c.a * amount) over one pixel; ignores off-image pixels.
    void Over(int x, int y, Colour c, float amount = 1);
    // Adds light (c * amount) to one pixel, wrapping: for stars and glows.
    void AddWrapped(int x, int y, Colour c, float amount);
    // Soft round spot of radius r (pixels) added with a gaussian falloff; wraps.
    void Glow(float cx, float cy, float r, Colour c, float amount);
    // Separable box blur, `passes` times (three passes approximate a gaussian); wraps.
    void Blur(int radius, int passes);

    // 8-bit pixels, bottom row first, R,G,B(,A); values clamped to [0, 1].
    std::vector<unsigned char> ToBytes(bool withAlpha) const;

  private:
    int w_, h_;
    std::vector<Colour> px_;
};

} // namespace bake
