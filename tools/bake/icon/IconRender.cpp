#include "icon/IconRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace icon {

namespace {

// Even-odd crossing test.
bool Inside(const std::vector<Point>& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

bool Covers(const Shape& s, float x, float y) {
    if (s.radius > 0) {
        const float dx = x - s.centre.x, dy = y - s.centre.y;
        return dx * dx + dy * dy <= s.radius * s.radius;
    }
    return Inside(s.polygon, x, y);
}

void Bounds(const Shape& s, float& top, float& bottom) {
    if (s.radius > 0) {
        top = s.centre.y - s.radius;
        bottom = s.centre.y + s.radius;
        return;
    }
    top = bottom = s.polygon.front().y;
    for (const Point& p : s.polygon) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
}

float Channel(unsigned rgb, int shift) {
    return ((rgb >> shift) & 255) / 255.0f;
}

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb ColourAt(const Shape& s, float top, float bottom, float y) {
    const float t = bottom > top ? std::clamp((y - top) / (bottom - top), 0.0f, 1.0f) : 0;
    auto mix = [&](int shift) {
        return Channel(s.colour, shift) * (1 - t) + Channel(s.colourBottom, shift) * t;
    };
    return {mix(16), mix(8), mix(0)};
}

std::string Hex(unsigned rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xffffff);
    return buf;
}

std::string PathData(const std::vector<Point>& poly) {
    std::string d;
    char buf[48];
    for (size_t i = 0; i < poly.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%.2f %.2f ", i == 0 ? "M" : "L", poly[i].x, poly[i].y);
        d += buf;
    }
    return d + "Z";
}

} // namespace

std::vector<uint8_t> Rasterise(const Art& art, int size) {
    // More samples per pixel for the small sizes, where each pixel covers much of the drawing.
    const int samples = std::max(4, 256 / size * 2);
    const float scale = art.size / size;
    std::vector<float> top(art.shapes.size()), bottom(art.shapes.size());
    for (size_t i = 0; i < art.shapes.size(); ++i)
        Bounds(art.shapes[i], top[i], bottom[i]);
    std::vector<uint8_t> out(size_t(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            Rgb sum;
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const float x = (px + (sx + 0.5f) / samples) * scale;
                    const float y = (py + (sy + 0.5f) / samples) * scale;
                    if (!Inside(art.frame, x, y))
                        continue;
                    ++covered;
                    Rgb c;
                    for (size_t i = 0; i < art.shapes.size(); ++i) {
                        const Shape& s = art.shapes[i];
                        if (!Covers(s, x, y))
                            continue;
                        const Rgb f = ColourAt(s, top[i], bottom[i], y);
                        c.r += (f.r - c.r) * s.opacity;
                        c.g += (f.g - c.g) * s.opacity;
                        c.b += (f.b - c.b) * s.opacity;
                    }
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
            uint8_t* o = &out[(size_t(py) * size + px) * 4];
            if (covered > 0) {
                o[0] = uint8_t(std::lround(255 * sum.r / covered));
                o[1] = uint8_t(std::lround(255 * sum.g / covered));
                o[2] = uint8_t(std::lround(255 * sum.b / covered));
            }
            o[3] = uint8_t(std::lround(255.0f * covered / (samples * samples)));
        }
    return out;
}

std::string ToSvg(const Art& art) {
    char head[256];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                  "viewBox=\"0 0 %.0f %.0f\">\n",
                  art.size, art.size, art.size, art.size);
    std::string svg = head;
    svg += "  <title>Tinselgrove</title>\n  <defs>\n";
    svg += "    <clipPath id=\"frame\"><path d=\"" + PathData(art.frame) + "\"/></clipPath>\n";
    for (size_t i = 0; i < art.shapes.size(); ++i) {
        const Shape& s = art.shapes[i];
        if (s.colour == s.colourBottom)
            continue;
        svg += "    <linearGradient id=\"g" + std::to_string(i) +
               "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" +
               Hex(s.colour) + "\"/><stop offset=\"1\" stop-color=\"" + Hex(s.colourBottom) +
               "\"/></linearGradient>\n";
    }
    svg += "  </defs>\n  <g clip-path=\"url(#frame)\">\n";
    for (size_t i = 0; i < art.shapes.size(); ++i) {
        const Shape& s = art.shapes[i];
        const std::string fill =
            s.colour == s.colourBottom ? Hex(s.colour) : "url(#g" + std::to_string(i) + ")";
        char opacity[40] = "";
        if (s.opacity < 1)
            std::snprintf(opacity, sizeof opacity, " fill-opacity=\"%.2f\"", s.opacity);
        char shape[96];
        if (s.radius > 0) {
            std::snprintf(shape, sizeof shape, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\"",
                          s.centre.x, s.centre.y, s.radius);
            svg += std::string("    ") + shape + " fill=\"" + fill + "\"" + opacity + "/>\n";
        } else {
            svg += "    <path d=\"" + PathData(s.polygon) + "\" fill=\"" + fill + "\"" + opacity +
                   "/>\n";
        }
    }
    return svg + "  </g>\n</svg>\n";
}

} // namespace icon
