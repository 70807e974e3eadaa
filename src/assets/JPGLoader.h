// JPEG textures, decoded with libjpeg-turbo.
#pragma once

#include "assets/Texture.h"

// Decodes `length` bytes of JPEG data at `data` into 24-bit R,G,B pixels, bottom row first
// (greyscale images are expanded to RGB), with width, height and format; needs no OpenGL.
// False, silently and with the texture untouched, when the data cannot be decoded to RGB
// (CMYK, damaged or truncated data, implausibly large images).
bool DecodeJPG(Texture* texture, const void* data, long length);

// OpenGL context current.  Decodes `length` bytes of JPEG data at `data` into 24-bit R,G,B
// pixels, bottom row first (greyscale images are expanded to RGB), then builds the texture
// with `alphaMode` (see BuildTexture).  False, silently, when the data cannot be decoded to RGB
// (CMYK, damaged or truncated data, implausibly large images) or building fails; the texture
// is then left without pixels.
bool BuildJPGTexture(Texture* texture, void* data, long length, int alphaMode);
