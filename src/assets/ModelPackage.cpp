// Model and texture packages: resource archives of one MS3D model and its textures, or of
// textures only.
#include "assets/ModelPackage.h"

#include "assets/JPGLoader.h"
#include "assets/ResFile.h"
#include "assets/TGALoader.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Lump `index` read whole in one go, cut at the end of the file: the parsers then work on
// memory, and an image or model that runs past its lump runs out of bytes and says so.
std::vector<unsigned char> ReadLump(RESFILE& archive, int index) {
    std::vector<unsigned char> bytes;
    if (!archive.SeekLump(index))
        return bytes;
    const RESLUMP& entry = archive.directory[index];
    const uint32_t inFile =
        entry.offset < archive.fileLength ? archive.fileLength - entry.offset : 0;
    bytes.resize(std::min(entry.size, inFile));
    archive.stream.read(reinterpret_cast<char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(archive.stream.gcount(), 0)));
    return bytes;
}

bool LoadTGALump(RESFILE& archive, int lump, const std::vector<unsigned char>& bytes,
                 Texture* texture) {
    return LoadTGAFromMemory(texture, bytes.data(), bytes.size()) &&
           BuildTexture(texture, static_cast<int>(archive.directory[lump].alphaMode));
}

// A package may hold one image several times (a material each): one texture then serves them
// all.  The image lumps built so far, by their bytes' hash.
class BuiltImages {
  public:
    // The earlier lump with the same type, alpha mode and bytes as `lump`, or 0.
    int Find(RESFILE& archive, int lump, const std::vector<unsigned char>& bytes) const {
        const size_t hash = Hash(bytes);
        const RESLUMP& entry = archive.directory[lump];
        for (const Built& b : built_) {
            const RESLUMP& e = archive.directory[b.lump];
            if (b.hash == hash && e.type == entry.type && e.alphaMode == entry.alphaMode &&
                ReadLump(archive, b.lump) == bytes)
                return b.lump;
        }
        return 0;
    }
    void Add(int lump, const std::vector<unsigned char>& bytes) {
        built_.push_back({lump, Hash(bytes)});
    }

  private:
    static size_t Hash(const std::vector<unsigned char>& bytes) {
        return std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    struct Built {
        int lump;
        size_t hash;
    };
    std::vector<Built> built_;
};

// The model's bytes go before the textures are read.
bool LoadModelLump(RESFILE& archive, MS3D* model) {
    const std::vector<unsigned char> bytes = ReadLump(archive, 0);
    return model->LoadFromMemory(bytes.data(), bytes.size());
}

// A lump that does not lie wholly inside the file is refused, as before it is decoded.
bool LoadJPGLump(RESFILE& archive, int lump, std::vector<unsigned char>& bytes, Texture* texture) {
    const RESLUMP& entry = archive.directory[lump];
    if (bytes.size() != entry.size)
        return false;
    return BuildJPGTexture(texture, bytes.data(), static_cast<long>(bytes.size()),
                           static_cast<int>(entry.alphaMode));
}

} // namespace

bool LoadModel(const char* path, MS3D* model, Texture** textures, int* textureCount) {
    if (!model || !textures || !textureCount)
        return false;
    RESFILE archive; // closes the archive on every return
    if (!archive.Open(path))
        return false;
    if (!archive.SeekLump(0) || !LoadModelLump(archive, model))
        return false;

    const uint32_t count = archive.header.lumpCount - 1; // lump 0 exists: SeekLump(0) passed
    *textureCount = static_cast<int>(count);
    *textures = new Texture[count];

    BuiltImages built;
    for (uint32_t i = 0; i < count; ++i) {
        const int lump = static_cast<int>(i + 1);
        if (!archive.SeekLump(lump))
            return false;
        const uint32_t type = archive.directory[lump].type;
        if (type != kResLumpTGA && type != kResLumpJPEG)
            continue;
        std::vector<unsigned char> bytes = ReadLump(archive, lump);
        const int copyOf = built.Find(archive, lump, bytes);
        if (copyOf != 0) {
            ShareTexture((*textures)[copyOf - 1], &(*textures)[i]);
            continue;
        }
        if (type == kResLumpTGA && !LoadTGALump(archive, lump, bytes, &(*textures)[i]))
            return false;
        if (type == kResLumpJPEG && !LoadJPGLump(archive, lump, bytes, &(*textures)[i]))
            return false;
        built.Add(lump, bytes);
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
        const int lump = static_cast<int>(i);
        if (!LoadTGALump(archive, lump, ReadLump(archive, lump), &(*textures)[i]))
            return false;
    }
    return true;
}
