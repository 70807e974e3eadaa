// What every successful TGA load must satisfy, whichever decoder family produced it.
#pragma once

#include "assets/TGALoader.h"

#include <GL/gl.h>

#include <cstdlib>

namespace tgfuzz {

inline void CheckLoadedTexture(bool ok, const Texture& texture) {
    if (!ok) {
        if (texture.pixels)
            std::abort(); // a failed load must leave no pixels
        return;
    }
    const uint32_t bytes = texture.bitsPerPixel / 8;
    if (!texture.pixels || texture.width == 0 || texture.height == 0 ||
        (texture.bitsPerPixel != 24 && texture.bitsPerPixel != 32) ||
        texture.format != (bytes == 4 ? GL_RGBA : GL_RGB))
        std::abort();
    // Touch the last byte so that a short allocation shows up under AddressSanitizer.
    volatile unsigned char last =
        texture.pixels[uint64_t(texture.width) * texture.height * bytes - 1];
    (void)last;
}

} // namespace tgfuzz
