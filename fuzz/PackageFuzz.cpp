// Model and texture packages end to end: archive, MS3D model, TGA and JPEG lumps, textures
// built on the headless OpenGL context.
#include "FuzzSupport.h"

#include "assets/ModelPackage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tgfuzz::SilenceMessages();
    tgfuzz::EnsureGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tgfuzz::MemFile file;
    file.Set(data, size);
    {
        MS3D model;
        Texture* textures = nullptr;
        int count = 0;
        LoadModel(file.path().c_str(), &model, &textures, &count);
        delete[] textures;
    }
    {
        Texture* textures = nullptr;
        int count = 0;
        LoadTexturesFromDataFile(file.path().c_str(), &textures, &count);
        delete[] textures;
    }
    return 0;
}
