// The steps of the bake: each writes one file (or one family of files) of the resource
// directory.  A step returns false with a one-line reason in `error`.
#pragma once

#include <string>

namespace bake {

struct BakeContext {
    std::string outDir;     // the resource directory being written
    std::string contentDir; // the baker's data sources (texts of the banners, melodies)
};

using BakeStep = bool (*)(const BakeContext& context, std::string* error);

bool BakeCityFile(const BakeContext& context, std::string* error);   // "c.qpk"
bool BakeSkyFile(const BakeContext& context, std::string* error);    // "b1.qpk"
bool BakeSleighFile(const BakeContext& context, std::string* error); // "s.qpk"
bool BakeImagesFile(const BakeContext& context, std::string* error); // "quillon.trinketry"
bool BakeBellsFile(const BakeContext& context, std::string* error);  // "bells.wav"
bool BakeVoiceFile(const BakeContext& context, std::string* error);  // "hohoho.wav"
bool BakeWindFile(const BakeContext& context, std::string* error);   // "wind.wav"
bool BakeCarolFiles(const BakeContext& context, std::string* error); // the carol MIDI files

} // namespace bake
