// Texture upload: the OpenGL side of textures, apart from decoding so that decoders need no
// OpenGL.  BuildJPGTexture (declared with the JPEG decoder) is here too.
#include "assets/JPGLoader.h"
#include "assets/Texture.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>
#include <utility>

static_assert(kTextureRGB == GL_RGB && kTextureRGBA == GL_RGBA, "texture formats are GL's");

namespace {

uint64_t PixelCount(const Texture& t) {
    return uint64_t(t.width) * t.height;
}

// The smallest rectangle holding every texel of `rgba` whose alpha is not 0.  A row is scanned
// only until its first and last such texels are known to lie within the rectangle so far, so an
// opaque image costs one texel or two a row.
TexelRect AlphaBox(const unsigned char* rgba, uint32_t w, uint32_t h) {
    TexelRect box{w, 0, 0, 0};
    bool any = false;
    for (uint32_t y = 0; y < h; ++y) {
        const unsigned char* alpha = rgba + uint64_t(y) * w * 4 + 3; // texel x at alpha[4 * x]
        uint32_t first = 0;
        while (first < w && alpha[4 * first] == 0)
            ++first;
        if (first == w)
            continue;
        const uint32_t stop = std::max(first, box.x1);
        uint32_t last = w - 1;
        while (last > stop && alpha[4 * last] == 0)
            --last;
        box.x0 = std::min(box.x0, first);
        if (alpha[4 * last] != 0)
            box.x1 = std::max(box.x1, last + 1);
        if (!any)
            box.y0 = y;
        box.y1 = y + 1;
        any = true;
    }
    return any ? box : TexelRect{};
}

// Generates and binds the texture name, uploads `rgba` and sets the fixed sampling state.
void Upload(Texture* texture, const unsigned char* rgba) {
    texture->alphaBox = AlphaBox(rgba, texture->width, texture->height);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, static_cast<GLsizei>(texture->width),
                 static_cast<GLsizei>(texture->height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void ReleaseName(uint32_t textureId) {
    const GLuint name = textureId;
    glDeleteTextures(1, &name);
}

void GenerateAndBind(Texture* texture) {
    SetTextureNameRelease(ReleaseName);
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->textureId = name;
    glBindTexture(GL_TEXTURE_2D, name);
}

} // namespace

bool BuildTexture(Texture* texture, int alphaMode) {
    if (texture == nullptr || !texture->pixels)
        return false;
    const unsigned stride = texture->format == kTextureRGBA ? 4 : 3;
    const unsigned char* src = texture->pixels.get();
    const unsigned char key[3] = {src[0], src[1], src[2]};

    GenerateAndBind(texture);

    const uint64_t count = PixelCount(*texture);
    std::unique_ptr<unsigned char[]> rgba(new (std::nothrow) unsigned char[count * 4]);
    if (!rgba)
        return false;

    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* s = src + i * stride;
        unsigned char* d = rgba.get() + i * 4;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        if (texture->format == kTextureRGBA)
            d[3] = s[3];
        else if (alphaMode == 1)
            d[3] = (s[0] == key[0] && s[1] == key[1] && s[2] == key[2]) ? 0 : 255;
        else if (alphaMode == 2)
            d[3] = std::max(s[0], std::max(s[1], s[2]));
        else
            d[3] = 255;
    }

    Upload(texture, rgba.get());
    texture->pixels.reset();
    return true;
}

bool BuildTGATextureWithAlpha(Texture* colour, Texture* alpha) {
    // The mask is read pixel for pixel alongside the colour image, so it must cover it.
    if (colour == nullptr || alpha == nullptr || !colour->pixels || !alpha->pixels ||
        PixelCount(*alpha) < PixelCount(*colour))
        return false;

    GenerateAndBind(colour);

    const uint64_t count = PixelCount(*colour);
    std::unique_ptr<unsigned char[]> rgba(new (std::nothrow) unsigned char[count * 4]);
    if (!rgba)
        return false;

    const unsigned char* src = colour->pixels.get();
    const unsigned char* mask = alpha->pixels.get();
    for (uint64_t i = 0; i < count; ++i) {
        unsigned char* d = rgba.get() + i * 4;
        d[0] = src[i * 3];
        d[1] = src[i * 3 + 1];
        d[2] = src[i * 3 + 2];
        d[3] = mask[i * 3];
    }

    Upload(colour, rgba.get());
    colour->pixels.reset();
    return true;
}

bool BuildJPGTexture(Texture* texture, void* data, long length, int alphaMode) {
    if (!DecodeJPG(texture, data, length))
        return false;
    if (BuildTexture(texture, alphaMode))
        return true;
    texture->pixels.reset(); // nothing of a failed build stays behind
    return false;
}
