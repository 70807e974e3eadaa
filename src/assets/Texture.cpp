#include "assets/Texture.h"

#include <utility>

namespace {

// Set by the first build: only a built texture holds a name, so decoding alone needs no
// OpenGL.
TextureNameRelease releaseName = nullptr;

// Name 0 is never a real texture; skipping the call also keeps destruction safe without a
// current context for textures that were never built.
void DeleteName(uint32_t& textureId) {
    if (textureId != 0) {
        if (releaseName)
            releaseName(textureId);
        textureId = 0;
    }
}

} // namespace

void SetTextureNameRelease(TextureNameRelease release) {
    releaseName = release;
}

Texture::~Texture() {
    DeleteName(textureId);
}

Texture::Texture(Texture&& other) noexcept
    : pixels(std::move(other.pixels)), bitsPerPixel(other.bitsPerPixel), width(other.width),
      height(other.height), textureId(std::exchange(other.textureId, 0u)), format(other.format) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        DeleteName(textureId);
        pixels = std::move(other.pixels);
        bitsPerPixel = other.bitsPerPixel;
        width = other.width;
        height = other.height;
        textureId = std::exchange(other.textureId, 0u);
        format = other.format;
    }
    return *this;
}
