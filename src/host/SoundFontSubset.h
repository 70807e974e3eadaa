// A SoundFont 2 file seen as if it held only some presets. A synthesiser that reads the whole
// preset data of Debian's General MIDI SoundFont keeps about 12 MB of zones for 189 presets,
// while the carols play a dozen: this view keeps the file's bytes up to its preset data (so
// every sample stays where it is) and puts behind them preset data rewritten to hold only the
// presets asked for and the instruments they use.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using SoundFontPresets = std::set<std::pair<int, int>>; // (bank, program)
// Per preset, the keys its notes may strike; a preset not in the map may strike any key.
using SoundFontPresetKeys = std::map<std::pair<int, int>, std::bitset<128>>;

// Any time. pdta is the body of a SoundFont's "pdta" list (its nine sub-chunks, after the
// "pdta" tag). Writes to out a whole "LIST" chunk of preset data holding the presets of keep
// that the font has, the instruments they use and every sample header as it was (sample
// indices are unchanged). False with a specific reason in error when a sub-chunk is missing,
// not a whole number of records, or an index points outside its table.
// With keys, an instrument zone whose key range no key of the presets using the instrument
// falls in is left out as well (a synth loads the samples of every zone of a preset it
// selects; those are never played).  An instrument's first zone always stays: it may be the
// instrument's global zone, and a later zone must not take that place.
bool SubsetPresetData(const std::vector<unsigned char>& pdta, const SoundFontPresets& keep,
                      std::vector<unsigned char>& out, std::string& error,
                      const SoundFontPresetKeys* keys = nullptr);

// The bytes of the subset view of one file, made once and shared by every reader of it.
struct SoundFontSubsetImage {
    std::string path;                // the real file
    uint64_t prefix = 0;             // its bytes kept as they are (all but the preset data)
    unsigned char riffSize[4] = {};  // the RIFF header's size field, for the new length
    std::vector<unsigned char> tail; // the rewritten preset data chunk
    int presetCount = 0;             // presets of keep that the font has

    uint64_t Size() const { return prefix + tail.size(); }
};

// Any time. Reads the chunk layout and the preset data of the SoundFont at path (the preset
// data must be its last chunk, as in every SoundFont 2 file) and builds the view. Null with a
// reason in error when the file cannot be read or is not such a SoundFont.
std::shared_ptr<const SoundFontSubsetImage>
MakeSoundFontSubset(const std::string& path, const SoundFontPresets& keep, std::string& error,
                    const SoundFontPresetKeys* keys = nullptr);

// One reader of a subset view: its own file handle and position.
class SoundFontSubsetReader {
  public:
    explicit SoundFontSubsetReader(std::shared_ptr<const SoundFontSubsetImage> image);
    ~SoundFontSubsetReader();
    SoundFontSubsetReader(const SoundFontSubsetReader&) = delete;
    SoundFontSubsetReader& operator=(const SoundFontSubsetReader&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // Exactly count bytes from the position on, or false (and the position unchanged).
    bool Read(void* buffer, uint64_t count);
    // As fseek, within the view only.
    bool Seek(int64_t offset, int origin);
    uint64_t Tell() const { return position_; }

  private:
    std::shared_ptr<const SoundFontSubsetImage> image_;
    std::FILE* file_ = nullptr;
    uint64_t position_ = 0;
};
