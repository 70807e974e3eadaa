#include "assets/ResFile.h"

#include <cstring>
#include <new>

namespace {

uint32_t ReadLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

bool RESFILE::Open(const char* path) {
    if (path == nullptr)
        return false;
    stream.open(path, std::ios::in | std::ios::binary);
    if (!stream.is_open())
        return false;

    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    if (end < 0)
        return false;
    fileLength = static_cast<uint32_t>(end);
    stream.seekg(0, std::ios::beg);

    unsigned char raw[kResHeaderSize];
    if (!stream.read(reinterpret_cast<char*>(raw), sizeof raw))
        return false;
    std::memcpy(header.magic, raw, 4);
    header.reserved[0] = ReadLE32(raw + 4);
    header.reserved[1] = ReadLE32(raw + 8);
    header.lumpCount = ReadLE32(raw + 12);
    header.lengthCheck = ReadLE32(raw + 16);
    header.directoryOffset = ReadLE32(raw + 20);

    if (std::memcmp(header.magic, "QPAK", 4) != 0) {
        stream.close();
        return false;
    }
    if (static_cast<uint32_t>(~fileLength) != header.lengthCheck) {
        stream.close();
        return false;
    }
    // A hostile count must not reach the allocator: the whole directory has to fit in the file.
    const uint64_t directoryEnd =
        uint64_t(header.directoryOffset) + uint64_t(kResLumpSize) * header.lumpCount;
    if (directoryEnd > fileLength) {
        stream.close();
        return false;
    }

    directory.reset(new (std::nothrow) RESLUMP[header.lumpCount]);
    if (!directory) {
        stream.close();
        return false;
    }

    stream.seekg(header.directoryOffset, std::ios::beg);
    for (uint32_t i = 0; i < header.lumpCount; ++i) {
        unsigned char entry[kResLumpSize];
        if (!stream || !stream.read(reinterpret_cast<char*>(entry), sizeof entry)) {
            stream.close();
            return false;
        }
        RESLUMP& lump = directory[i];
        lump.size = ReadLE32(entry);
        lump.offset = ReadLE32(entry + 4);
        lump.type = ReadLE32(entry + 8);
        lump.alphaMode = ReadLE32(entry + 12);
        lump.reserved[0] = ReadLE32(entry + 16);
        lump.reserved[1] = ReadLE32(entry + 20);
        lump.reserved[2] = ReadLE32(entry + 24);
    }
    if (!stream) {
        stream.close();
        return false;
    }
    return true;
}

bool RESFILE::SeekLump(int index) {
    if (!stream.is_open() || !directory || index < 0 ||
        static_cast<uint32_t>(index) >= header.lumpCount)
        return false;
    stream.seekg(directory[index].offset, std::ios::beg);
    return stream.good();
}

bool RESFILE::LoadData(int index, void** data) {
    if (data == nullptr || !SeekLump(index))
        return false;
    const uint32_t size = directory[index].size;
    // Refuse lumps that cannot lie inside the file before allocating for them.
    if (uint64_t(directory[index].offset) + size > fileLength)
        return false;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
    if (!buffer)
        return false;
    if (size > 0 && !stream.read(reinterpret_cast<char*>(buffer.get()), size))
        return false;
    *data = buffer.release();
    return true;
}

void RESFILE::Close() {
    directory.reset();
    if (stream.is_open())
        stream.close();
}
