// Model and texture packages: resource archives of one MS3D model and its textures, or of
// textures only.
#include "assets/ModelPackage.h"

#include "assets/JPGLoader.h"
#include "assets/ResFile.h"
#include "assets/TGALoader.h"

#include <memory>

namespace {

// A model that ran on past the end of its lump took its last fields from other lumps.
bool StayedInLump(RESFILE& archive, int lump) {
    const RESLUMP& entry = archive.directory[lump];
    const std::streamoff end = std::streamoff(entry.offset) + std::streamoff(entry.size);
    const std::streamoff position = archive.stream.tellg();
    return position >= 0 && position <= end;
}

bool LoadTGALump(RESFILE& archive, int lump, Texture* texture) {
    return archive.SeekLump(lump) && LoadTGA2(texture, &archive.stream) &&
           BuildTexture(texture, static_cast<int>(archive.directory[lump].alphaMode));
}

bool LoadJPGLump(RESFILE& archive, int lump, Texture* texture) {
    void* data = nullptr;
    if (!archive.LoadData(lump, &data))
        return false;
    std::unique_ptr<unsigned char[]> buffer(static_cast<unsigned char*>(data));
    const RESLUMP& entry = archive.directory[lump];
    return BuildJPGTexture(texture, buffer.get(), static_cast<long>(entry.size),
                           static_cast<int>(entry.alphaMode));
}

} // namespace

bool LoadModel(const char* path, MS3D* model, Texture** textures, int* textureCount) {
    if (!model || !textures || !textureCount)
        return false;
    RESFILE archive; // closes the archive on every return
    if (!archive.Open(path))
        return false;
    if (!archive.SeekLump(0) || !model->LoadFromFStream(&archive.stream) ||
        !StayedInLump(archive, 0))
        return false;

    const uint32_t count = archive.header.lumpCount - 1; // lump 0 exists: SeekLump(0) passed
    *textureCount = static_cast<int>(count);
    *textures = new Texture[count];

    for (uint32_t i = 0; i < count; ++i) {
        const int lump = static_cast<int>(i + 1);
        if (!archive.SeekLump(lump))
            return false;
        const uint32_t type = archive.directory[lump].type;
        if (type == kResLumpTGA && !LoadTGALump(archive, lump, &(*textures)[i]))
            return false;
        if (type == kResLumpJPEG && !LoadJPGLump(archive, lump, &(*textures)[i]))
            return false;
    }
    return true;
}

bool LoadTexturesFromDataFile(const char* path, Texture** textures, int* textureCount) {
    if (!textures || !textureCount)
        return false;
    RESFILE archive;
    if (!archive.Open(path))
        return false;

    const uint32_t count = archive.header.lumpCount;
    *textureCount = static_cast<int>(count);
    *textures = new Texture[count];
    for (uint32_t i = 0; i < count; ++i) {
        if (archive.directory[i].type != kResLumpTGA)
            continue;
        if (!LoadTGALump(archive, static_cast<int>(i), &(*textures)[i]))
            return false;
    }
    return true;
}
