// Reader of the resource archive ("QPAK"): a 24-byte header, lumps anywhere in the file and a
// directory of 28-byte entries that locates them.  All integers are little-endian uint32.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>

// The archive header as stored at offset 0.
struct RESHEADER {
    char magic[4];            // "QPAK", no terminator
    uint32_t reserved[2];     // not interpreted
    uint32_t lumpCount;       // number of directory entries
    uint32_t lengthCheck;     // ~(archive length in bytes)
    uint32_t directoryOffset; // file offset of directory entry 0
};

// One directory entry; lump numbers are entry positions, from 0.
struct RESLUMP {
    uint32_t size;        // lump length in bytes
    uint32_t offset;      // file offset of the lump's first byte
    uint32_t type;        // 1 = TGA image, 3 = JPEG image, anything else = not an image
    uint32_t alphaMode;   // for images: 1 = colour key, 2 = alpha from brightness, else opaque
    uint32_t reserved[3]; // not interpreted
};

constexpr uint32_t kResHeaderSize = 24;
constexpr uint32_t kResLumpSize = 28;
constexpr uint32_t kResLumpTGA = 1;
constexpr uint32_t kResLumpJPEG = 3;

class RESFILE {
  public:
    RESFILE() = default;
    ~RESFILE() { Close(); }
    RESFILE(const RESFILE&) = delete;
    RESFILE& operator=(const RESFILE&) = delete;

    // Any time on a closed reader.  Opens and validates the archive and reads its directory.
    // False when the file is missing, short, not "QPAK", of the wrong length or its directory
    // does not lie inside the file; call Close (or destroy) afterwards either way.
    bool Open(const char* path);

    // After a successful Open.  Puts `stream` at lump `index`'s first byte.  False for a bad
    // index (the stream is not moved) or a failed stream.
    bool SeekLump(int index);

    // After a successful Open.  Reads lump `index` whole into a new[] array handed over through
    // `data` (release with delete[]; its length is directory[index].size).  False on a bad index
    // or short read, with *data untouched and nothing left allocated.
    bool LoadData(int index, void** data);

    // Any time, any number of times: releases the directory and closes the stream.
    void Close();

    uint32_t fileLength = 0;              // archive length (low 32 bits); 0 before Open
    std::ifstream stream;                 // the open archive, shared with the stream readers
    RESHEADER header{};                   // the header as read
    std::unique_ptr<RESLUMP[]> directory; // header.lumpCount entries, or none
};
