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
    if (ownsName)
        DeleteName(textureId);
}

void ShareTexture(const Texture& from, Texture* to) {
    if (to->ownsName)
        DeleteName(to->textureId);
    to->pixels.reset();
    to->bitsPerPixel = from.bitsPerPixel;
    to->width = from.width;
    to->height = from.height;
    to->textureId = from.textureId;
    to->format = from.format;
    to->alphaBox = from.alphaBox;
    to->ownsName = false;
}

Texture::Texture(Texture&& other) noexcept
    : pixels(std::move(other.pixels)), bitsPerPixel(other.bitsPerPixel), width(other.width),
      height(other.height), textureId(std::exchange(other.textureId, 0u)), format(other.format),
      alphaBox(other.alphaBox), ownsName(std::exchange(other.ownsName, true)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        if (ownsName)
            DeleteName(textureId);
        pixels = std::move(other.pixels);
        bitsPerPixel = other.bitsPerPixel;
        width = other.width;
        height = other.height;
        textureId = std::exchange(other.textureId, 0u);
        format = other.format;
        alphaBox = other.alphaBox;
        ownsName = std::exchange(other.ownsName, true);
    }
    return *this;
}
