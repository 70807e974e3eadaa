// The sound decoder (libsndfile, mixed down to unsigned 8-bit mono).
#include "FuzzSupport.h"

#include "sound/SoundDecode.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tgfuzz::MemFile file;
    file.Set(data, size);
    Mono8Sound sound;
    if (DecodeMono8(file.path().c_str(), sound) && (sound.samples.empty() || sound.rate <= 0))
        std::abort(); // success promises samples at a real rate
    return 0;
}
