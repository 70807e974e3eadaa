// The MIDI file reader that measures and validates carols before they are played.
#include "host/MidiFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MidiFileInfo info;
    std::string error;
    ParseMidiFile(data, size, info, error);
    return 0;
}
