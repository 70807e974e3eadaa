#include "icon/IconArt.h"

#include <cmath>

namespace icon {

namespace {

constexpr float kPi = 3.14159265f;

std::vector<Point> RoundedSquare(float x0, float y0, float x1, float y1, float r) {
    std::vector<Point> p;
    const Point corners[4] = {
        {x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= 8; ++i) {
            const float a = (c - 1 + i / 8.0f) * kPi / 2;
            p.push_back({corners[c].x + r * std::cos(a), corners[c].y + r * std::sin(a)});
        }
    return p;
}

std::vector<Point> Rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Point Bezier(Point a, Point c, Point b, float t) {
    const float u = 1 - t;
    return {u * u * a.x + 2 * u * t * c.x + t * t * b.x,
            u * u * a.y + 2 * u * t * c.y + t * t * b.y};
}

// A band along a quadratic curve, thin at its start and `width` wide at its end: the trail
// the sleigh leaves behind.
std::vector<Point> Ribbon(Point a, Point c, Point b, float width) {
    std::vector<Point> left, right;
    const int n = 24;
    for (int i = 0; i <= n; ++i) {
        const float t = float(i) / n;
        const Point p = Bezier(a, c, b, t);
        const Point q = Bezier(a, c, b, std::min(1.0f, t + 0.01f));
        const Point r = Bezier(a, c, b, std::max(0.0f, t - 0.01f));
        float dx = q.x - r.x, dy = q.y - r.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        dx /= len;
        dy /= len;
        const float half = 0.5f * (1 + (width - 1) * t);
        left.push_back({p.x - dy * half, p.y + dx * half});
        right.push_back({p.x + dy * half, p.y - dx * half});
    }
    left.insert(left.end(), right.rbegin(), right.rend());
    return left;
}

Shape Fill(std::vector<Point> polygon, unsigned colour, float opacity = 1) {
    Shape s;
    s.polygon = std::move(polygon);
    s.colour = s.colourBottom = colour;
    s.opacity = opacity;
    return s;
}

Shape Disc(float x, float y, float r, unsigned colour, float opacity = 1) {
    Shape s;
    s.centre = {x, y};
    s.radius = r;
    s.colour = s.colourBottom = colour;
    s.opacity = opacity;
    return s;
}

} // namespace

Art TinselgroveIcon() {
    Art art;
    art.frame = RoundedSquare(8, 8, 248, 248, 44);

    Shape sky = Fill(Rect(0, 0, 256, 256), 0x0a1430);
    sky.colourBottom = 0x2b4f8c;
    art.shapes.push_back(sky);

    // The moon with a soft halo, and a few stars.
    art.shapes.push_back(Disc(188, 66, 42, 0xf6efcf, 0.15f));
    art.shapes.push_back(Disc(188, 66, 28, 0xf6efcf));
    for (const Point& s :
         {Point{44, 40}, Point{92, 28}, Point{132, 58}, Point{60, 96}, Point{226, 128}})
        art.shapes.push_back(Disc(s.x, s.y, 2.6f, 0xfff6d8));

    // The city: roofs of different heights, with lit windows.
    const float roofs[][3] = {{0, 40, 178},    {40, 70, 150},   {70, 104, 188}, {104, 146, 138},
                              {146, 170, 170}, {170, 214, 156}, {214, 256, 182}};
    for (const auto& b : roofs)
        art.shapes.push_back(Fill(Rect(b[0], b[2], b[1], 256), 0x0d1528));
    for (const auto& b : roofs)
        for (float y = b[2] + 10; y < 214; y += 18)
            for (float x = b[0] + 7; x + 7 < b[1] - 4; x += 14)
                if (int(x * 7 + y * 3) % 5 < 3)
                    art.shapes.push_back(Fill(Rect(x, y, x + 7, y + 8), 0xffcf63));

    // Snow on the ground.
    Shape ground =
        Fill({{0, 222}, {80, 212}, {170, 218}, {256, 208}, {256, 256}, {0, 256}}, 0xe9f0fa);
    ground.colourBottom = 0xbccbe4;
    art.shapes.push_back(ground);

    // The red trail and the sleigh at its head.
    art.shapes.push_back(Fill(Ribbon({20, 176}, {70, 70}, {150, 118}, 14), 0xd3202e));
    art.shapes.push_back(
        Fill({{146, 104}, {186, 104}, {194, 92}, {200, 94}, {190, 122}, {150, 122}}, 0x8e1b1b));
    art.shapes.push_back(
        Fill({{142, 126}, {196, 126}, {202, 120}, {206, 122}, {198, 132}, {142, 132}}, 0xf2c14e));
    // The team ahead of it.
    for (int i = 0; i < 2; ++i) {
        const float x = 214 + 18 * i, y = 98 - 8 * i;
        art.shapes.push_back(Fill({{x - 9, y},
                                   {x + 6, y - 3},
                                   {x + 10, y - 10},
                                   {x + 12, y - 4},
                                   {x + 8, y + 4},
                                   {x - 8, y + 5}},
                                  0x5a3a22));
    }

    // Falling snow.
    const Point flakes[] = {{30, 120}, {112, 36},  {104, 96},  {160, 150}, {236, 60},
                            {24, 210}, {200, 196}, {128, 186}, {74, 150},  {240, 170}};
    for (const Point& f : flakes)
        art.shapes.push_back(Disc(f.x, f.y, 4, 0xffffff, 0.9f));
    return art;
}

} // namespace icon
