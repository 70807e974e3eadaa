// A decoded image and the OpenGL texture built from it.  The record and the decoders need no
// OpenGL; building (TextureBuild.cpp, library tg_texture) does.
#pragma once

#include <cstdint>
#include <memory>

// The layouts of `pixels`, as OpenGL names them (GL_RGB, GL_RGBA).
constexpr uint32_t kTextureRGB = 0x1907;
constexpr uint32_t kTextureRGBA = 0x1908;

// A rectangle of texels: columns [x0, x1) and rows [y0, y1), rows counted from the bottom.
struct TexelRect {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

struct Texture {
    Texture() = default;
    // Releases `pixels` and deletes the OpenGL texture (needs the context current when
    // textureId is not 0).
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;

    // Decoded image, bottom row first, R,G,B(,A) per pixel; none before loading and after
    // building.  Loaders fill it with pixels.reset(new unsigned char[size]).
    std::unique_ptr<unsigned char[]> pixels;
    uint32_t bitsPerPixel = 0; // 24 or 32
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t textureId = 0; // OpenGL texture name, 0 when none
    uint32_t format = 0;    // kTextureRGB or kTextureRGBA: layout of `pixels`
    // The smallest rectangle holding every texel whose alpha is not 0, set when the texture is
    // built (empty before, and when every texel is clear): blended quads can leave out what
    // would blend nothing.
    TexelRect alphaBox;
    // False for a record that shows another's texture (ShareTexture): the other deletes it.
    bool ownsName = true;
};

// Makes `to` show the texture already built in `from` (same name, size and layout), without
// a second copy in the driver; `from` must outlive `to`'s use of it.
void ShareTexture(const Texture& from, Texture* to);

// How a texture's OpenGL name is deleted when the record goes; the builders set it.
using TextureNameRelease = void (*)(uint32_t textureId);
void SetTextureNameRelease(TextureNameRelease release);

// With the OpenGL context current, on a loaded texture.  Makes a four-component GL texture
// from `pixels` (alpha mode 1 = colour key on the bottom-left pixel, 2 = brightness, else
// opaque; a 32-bit image keeps its own alpha), leaves it bound and releases `pixels`.
// False (nothing shown) when there are no pixels or the RGBA buffer cannot be allocated.
bool BuildTexture(Texture* texture, int alphaMode);

// As BuildTexture, but alpha of pixel i is byte 0 of pixel i of `alpha` (both read with 3
// bytes per pixel).  False when either has no pixels or `alpha` has fewer pixels than
// `colour`.  Only the colour texture's pixels are released.
bool BuildTGATextureWithAlpha(Texture* colour, Texture* alpha);
