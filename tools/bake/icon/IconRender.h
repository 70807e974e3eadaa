// Turns the icon drawing into pixels (supersampled, straight alpha) and into SVG text.
#pragma once

#include "icon/IconArt.h"

#include <cstdint>
#include <string>
#include <vector>

namespace icon {

// size x size x 4 bytes, RGBA, top row first.
std::vector<uint8_t> Rasterise(const Art& art, int size);

std::string ToSvg(const Art& art);

} // namespace icon
