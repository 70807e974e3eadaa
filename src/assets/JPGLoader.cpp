// JPEG textures through libjpeg-turbo.  libjpeg reports fatal errors by calling error_exit,
// which must not return; ours jumps back to the decoder with longjmp, so damaged data ends in
// a false result and never in an abort.  No object with a destructor lives in the frames that
// the jump crosses: the decoder below holds only plain C state between setjmp and the end.
#include "assets/JPGLoader.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <utility>

namespace {

// Larger images are refused rather than allocated (a damaged header may claim any size); no
// texture of the system comes near these limits.
constexpr JDIMENSION kMaxSide = 8192;
constexpr unsigned long kMaxPixels = 4096UL * 4096UL;

struct ErrorManager {
    jpeg_error_mgr base; // first member: libjpeg hands back a pointer to it
    jmp_buf jump;
    int warnings;
};

void ErrorExit(j_common_ptr info) {
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(errors->jump, 1);
}

// Silences libjpeg's messages; warnings (corrupt or truncated data) are counted instead.
void EmitMessage(j_common_ptr info, int level) {
    if (level < 0)
        reinterpret_cast<ErrorManager*>(info->err)->warnings++;
}

void OutputMessage(j_common_ptr) {}

// Decodes to 8-bit R,G,B into `*pixels` (allocated here), bottom row first as textures hold
// them.  False for anything that libjpeg cannot turn into RGB without complaint.
bool DecodeRGB(const unsigned char* data, unsigned long length,
               std::unique_ptr<unsigned char[]>* pixels, JDIMENSION* width, JDIMENSION* height) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.emit_message = EmitMessage;
    errors.base.output_message = OutputMessage;
    errors.warnings = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, length);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 ||
        info.image_height == 0 || info.image_width > kMaxSide || info.image_height > kMaxSide ||
        (unsigned long)info.image_width * info.image_height > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Greyscale expands to RGB; CMYK and YCCK cannot be converted and end in error_exit.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const size_t stride = size_t(info.output_width) * 3;
    pixels->reset(new unsigned char[stride * info.output_height]());
    // libjpeg delivers the top row first: each row goes where the bottom-up layout wants it.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels->get() + stride * (info.output_height - 1 - info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    *width = info.output_width;
    *height = info.output_height;
    const bool clean = errors.warnings == 0;
    jpeg_destroy_decompress(&info);
    return clean;
}

} // namespace

bool DecodeJPG(Texture* texture, const void* data, long length) {
    if (!texture || !data || length <= 0)
        return false;
    std::unique_ptr<unsigned char[]> pixels;
    JDIMENSION width = 0, height = 0;
    if (!DecodeRGB(static_cast<const unsigned char*>(data), static_cast<unsigned long>(length),
                   &pixels, &width, &height))
        return false;
    texture->format = kTextureRGB;
    texture->bitsPerPixel = 24;
    texture->width = width;
    texture->height = height;
    texture->pixels = std::move(pixels);
    return true;
}
