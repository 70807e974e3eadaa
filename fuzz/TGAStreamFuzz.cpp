// The stream family of the TGA decoder (LoadTGA2 and its body decoders).
#include "FuzzSupport.h"
#include "TGACheck.h"

#include <fstream>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tgfuzz::SilenceMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tgfuzz::MemFile file;
    file.Set(data, size);
    std::ifstream stream(file.path(), std::ios::binary);
    Texture texture;
    tgfuzz::CheckLoadedTexture(LoadTGA2(&texture, &stream), texture);
    return 0;
}
