// The stream family of the TGA decoder (LoadTGA2 and its body decoders), and the memory family
// on the same bytes, which must come to the same result.
#include "FuzzSupport.h"
#include "TGACheck.h"

#include <cstring>
#include <fstream>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tgfuzz::SilenceMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tgfuzz::MemFile file;
    file.Set(data, size);
    std::ifstream stream(file.path(), std::ios::binary);
    Texture fromStream, fromMemory;
    const bool streamOk = LoadTGA2(&fromStream, &stream);
    tgfuzz::CheckLoadedTexture(streamOk, fromStream);
    const bool memoryOk = LoadTGAFromMemory(&fromMemory, data, size);
    tgfuzz::CheckLoadedTexture(memoryOk, fromMemory);
    if (memoryOk != streamOk)
        std::abort();
    if (memoryOk &&
        (fromMemory.width != fromStream.width || fromMemory.height != fromStream.height ||
         fromMemory.bitsPerPixel != fromStream.bitsPerPixel ||
         std::memcmp(fromMemory.pixels.get(), fromStream.pixels.get(),
                     size_t(fromMemory.width) * fromMemory.height * fromMemory.bitsPerPixel / 8) !=
             0))
        std::abort();
    return 0;
}
