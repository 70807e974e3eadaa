// The file family of the TGA decoder (LoadTGA and its body decoders).
#include "FuzzSupport.h"
#include "TGACheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tgfuzz::SilenceMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tgfuzz::MemFile file;
    file.Set(data, size);
    Texture texture;
    tgfuzz::CheckLoadedTexture(LoadTGA(&texture, file.path().c_str()), texture);
    return 0;
}
