// The application icon as a list of flat shapes on a 256 x 256 canvas: one drawing from
// which both the scalable SVG and every fixed-size PNG are made, so they always agree.
#pragma once

#include <string>
#include <vector>

namespace icon {

struct Point {
    float x = 0, y = 0;
};

// 0xRRGGBB.
struct Shape {
    std::vector<Point> polygon; // used when radius is 0
    Point centre;
    float radius = 0; // > 0: a disc
    unsigned colour = 0;
    unsigned colourBottom = 0; // differs from colour: vertical gradient over the shape's box
    float opacity = 1;
};

struct Art {
    float size = 256;
    std::vector<Point> frame;  // everything is clipped to it; outside is transparent
    std::vector<Shape> shapes; // painted in order
};

Art TinselgroveIcon();

} // namespace icon
