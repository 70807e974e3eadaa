// Writes the current OpenGL read buffer, or an RGB image, to a PNG file with libpng.
// False with a reason in `error` when the file cannot be written; a partial file is removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb: width * height * 3 bytes, top row first.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error);

// rgba: width * height * 4 bytes, top row first, straight (not premultiplied) alpha.
bool WritePngRgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                  std::string& error);

// Reads the colour buffer of the current context (bottom row first in OpenGL) top row first.
std::vector<uint8_t> ReadFramebufferRgb(int width, int height);
