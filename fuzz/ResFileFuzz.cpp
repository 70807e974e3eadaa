// The archive reader on hostile archives: open, seek and load every lump, and decode the
// image lumps straight from the archive stream.
#include "FuzzSupport.h"

#include "assets/ResFile.h"
#include "assets/TGALoader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tgfuzz::SilenceMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tgfuzz::MemFile file;
    file.Set(data, size);

    RESFILE res;
    if (!res.Open(file.path().c_str()))
        return 0;
    if (res.fileLength != size)
        std::abort(); // the length check passed on a wrong length
    const uint32_t count = res.header.lumpCount < 64 ? res.header.lumpCount : 64;
    for (uint32_t i = 0; i < count; ++i) {
        void* bytes = nullptr;
        if (res.LoadData(static_cast<int>(i), &bytes))
            delete[] static_cast<unsigned char*>(bytes);
        if (res.directory[i].type == kResLumpTGA && res.SeekLump(static_cast<int>(i))) {
            Texture texture;
            LoadTGA2(&texture, &res.stream);
        }
    }
    res.SeekLump(-1);
    res.SeekLump(static_cast<int>(res.header.lumpCount));
    res.Close();
    res.Close();
    return 0;
}
