// JPEG textures: decoding with libjpeg-turbo and building on the headless OpenGL context.
#include "FuzzSupport.h"

#include "assets/JPGLoader.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tgfuzz::SilenceMessages();
    tgfuzz::EnsureGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader takes a lump as handed out by the archive reader: a writable array.
    std::vector<unsigned char> lump(data, data + size);
    Texture texture;
    const bool ok = BuildJPGTexture(&texture, lump.data(), static_cast<long>(lump.size()),
                                    size > 0 ? data[0] % 3 : 0);
    if (texture.pixels)
        std::abort(); // built or failed, no pixels stay behind
    (void)ok;
    return 0;
}
