#include "host/SoundFontSubset.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Record sizes of the preset data's sub-chunks, in the order the format lays them out.
struct Table {
    const char* tag;
    size_t record;
};
constexpr Table kTables[] = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                             {"ibag", 4},  {"imod", 10}, {"igen", 4},  {"shdr", 46}};
enum { kPhdr, kPbag, kPmod, kPgen, kInst, kIbag, kImod, kIgen, kShdr, kTableCount };

constexpr unsigned kInstrumentGenerator = 41; // a preset zone's instrument index
constexpr unsigned kKeyRangeGenerator = 43;   // a zone's lowest and highest key

unsigned U16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void PutU16(unsigned char* p, size_t v) {
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}
void PutU32(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

struct Records {
    const unsigned char* data = nullptr;
    size_t count = 0;
    size_t size = 0;
    const unsigned char* operator[](size_t i) const { return data + i * size; }
};

// Copies records [from, to) of a table, for an output table being built.
void Append(std::vector<unsigned char>& out, const Records& table, size_t from, size_t to) {
    out.insert(out.end(), table[from], table[from] + (to - from) * table.size);
}

// The bag range [first, last) of header record i, where the bag index sits at offset `at`.
bool BagRange(const Records& headers, size_t i, size_t at, const Records& bags, size_t& first,
              size_t& last) {
    first = U16(headers[i] + at);
    last = U16(headers[i + 1] + at);
    return first <= last && last < bags.count;
}

// The generator and modulator ranges of bag b.
bool ZoneRange(const Records& bags, size_t b, const Records& gens, const Records& mods, size_t& g0,
               size_t& g1, size_t& m0, size_t& m1) {
    g0 = U16(bags[b]);
    g1 = U16(bags[b + 1]);
    m0 = U16(bags[b] + 2);
    m1 = U16(bags[b + 1] + 2);
    return g0 <= g1 && g1 < gens.count && m0 <= m1 && m1 < mods.count;
}

// False when the zone's generators g0..g1 hold a key range that none of the keys falls in.
bool ReachesKeys(const Records& gens, size_t g0, size_t g1, const std::bitset<128>& keys) {
    for (size_t g = g0; g < g1; ++g) {
        if (U16(gens[g]) != kKeyRangeGenerator)
            continue;
        const unsigned lo = gens[g][2], hi = std::min<unsigned>(gens[g][3], 127);
        for (unsigned k = lo; k <= hi; ++k)
            if (keys.test(k))
                return true;
        return false;
    }
    return true;
}

bool ReadExactly(std::FILE* f, uint64_t offset, void* buffer, size_t count) {
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, count, f) == count;
}

} // namespace

bool SubsetPresetData(const std::vector<unsigned char>& pdta, const SoundFontPresets& keep,
                      std::vector<unsigned char>& out, std::string& error,
                      const SoundFontPresetKeys* keys) {
    Records t[kTableCount];
    for (size_t at = 0; at + 8 <= pdta.size();) {
        const unsigned char* head = pdta.data() + at;
        const uint32_t size = U32(head + 4);
        if (size > pdta.size() - at - 8) {
            error = "preset data sub-chunk runs past its list";
            return false;
        }
        for (int k = 0; k < kTableCount; ++k)
            if (std::memcmp(head, kTables[k].tag, 4) == 0)
                t[k] = Records{head + 8, size / kTables[k].record, kTables[k].record};
        at += 8 + size + (size & 1);
    }
    for (int k = 0; k < kTableCount; ++k) {
        // Every table ends with a terminal record; a header table also needs one entry.
        if (t[k].count < (k == kPhdr || k == kInst || k == kShdr ? 2u : 1u)) {
            error = std::string("preset data lacks its ") + kTables[k].tag + " records";
            return false;
        }
    }

    // Presets to keep, and the instruments they use (kept in their order).
    std::vector<size_t> presets;
    std::map<size_t, size_t> instruments;              // old index -> new
    std::map<size_t, std::bitset<128>> instrumentKeys; // old index -> keys that may reach it
    for (size_t p = 0; p + 1 < t[kPhdr].count; ++p) {
        const unsigned char* h = t[kPhdr][p];
        const std::pair<int, int> id{static_cast<int>(U16(h + 22)), static_cast<int>(U16(h + 20))};
        if (!keep.count(id))
            continue;
        std::bitset<128> presetKeys;
        presetKeys.set(); // any key, unless the caller knows better
        if (keys) {
            const auto known = keys->find(id);
            if (known != keys->end())
                presetKeys = known->second;
        }
        size_t b0 = 0, b1 = 0;
        if (!BagRange(t[kPhdr], p, 24, t[kPbag], b0, b1)) {
            error = "preset " + std::to_string(p) + " has zones outside the bag table";
            return false;
        }
        for (size_t b = b0; b < b1; ++b) {
            size_t g0, g1, m0, m1;
            if (!ZoneRange(t[kPbag], b, t[kPgen], t[kPmod], g0, g1, m0, m1)) {
                error = "preset zone " + std::to_string(b) + " points outside its tables";
                return false;
            }
            for (size_t g = g0; g < g1; ++g)
                if (U16(t[kPgen][g]) == kInstrumentGenerator) {
                    const size_t i = U16(t[kPgen][g] + 2);
                    if (i + 1 >= t[kInst].count) {
                        error = "preset zone " + std::to_string(b) + " names instrument " +
                                std::to_string(i) + ", which the font lacks";
                        return false;
                    }
                    instruments[i] = 0;
                    instrumentKeys[i] |= presetKeys;
                }
        }
        presets.push_back(p);
    }
    size_t next = 0;
    for (auto& [old, index] : instruments)
        index = next++;

    std::vector<unsigned char> tables[kTableCount];
    for (const size_t p : presets) {
        size_t b0, b1;
        BagRange(t[kPhdr], p, 24, t[kPbag], b0, b1);
        Append(tables[kPhdr], t[kPhdr], p, p + 1);
        PutU16(tables[kPhdr].data() + tables[kPhdr].size() - 38 + 24, tables[kPbag].size() / 4);
        for (size_t b = b0; b < b1; ++b) {
            size_t g0, g1, m0, m1;
            ZoneRange(t[kPbag], b, t[kPgen], t[kPmod], g0, g1, m0, m1);
            unsigned char bag[4];
            PutU16(bag, tables[kPgen].size() / 4);
            PutU16(bag + 2, tables[kPmod].size() / 10);
            tables[kPbag].insert(tables[kPbag].end(), bag, bag + 4);
            for (size_t g = g0; g < g1; ++g) {
                Append(tables[kPgen], t[kPgen], g, g + 1);
                if (U16(t[kPgen][g]) == kInstrumentGenerator)
                    PutU16(tables[kPgen].data() + tables[kPgen].size() - 2,
                           instruments[U16(t[kPgen][g] + 2)]);
            }
            Append(tables[kPmod], t[kPmod], m0, m1);
        }
    }
    for (const auto& [i, index] : instruments) {
        size_t b0 = 0, b1 = 0;
        if (!BagRange(t[kInst], i, 20, t[kIbag], b0, b1)) {
            error = "instrument " + std::to_string(i) + " has zones outside the bag table";
            return false;
        }
        Append(tables[kInst], t[kInst], i, i + 1);
        PutU16(tables[kInst].data() + tables[kInst].size() - 22 + 20, tables[kIbag].size() / 4);
        const std::bitset<128>& reach = instrumentKeys[i];
        for (size_t b = b0; b < b1; ++b) {
            size_t g0, g1, m0, m1;
            if (!ZoneRange(t[kIbag], b, t[kIgen], t[kImod], g0, g1, m0, m1)) {
                error = "instrument zone " + std::to_string(b) + " points outside its tables";
                return false;
            }
            if (b != b0 && !ReachesKeys(t[kIgen], g0, g1, reach))
                continue;
            unsigned char bag[4];
            PutU16(bag, tables[kIgen].size() / 4);
            PutU16(bag + 2, tables[kImod].size() / 10);
            tables[kIbag].insert(tables[kIbag].end(), bag, bag + 4);
            Append(tables[kIgen], t[kIgen], g0, g1); // sample indices stay valid: shdr is whole
            Append(tables[kImod], t[kImod], m0, m1);
        }
    }
    // The terminal records, their indices pointing just past the new tables.
    const auto terminal = [&](int header, size_t at, int bagTable, int genTable, int modTable) {
        const Records& h = t[header];
        Append(tables[header], h, h.count - 1, h.count);
        PutU16(tables[header].data() + tables[header].size() - h.size + at,
               tables[bagTable].size() / 4);
        unsigned char bag[4];
        PutU16(bag, tables[genTable].size() / 4);
        PutU16(bag + 2, tables[modTable].size() / 10);
        tables[bagTable].insert(tables[bagTable].end(), bag, bag + 4);
        Append(tables[genTable], t[genTable], t[genTable].count - 1, t[genTable].count);
        Append(tables[modTable], t[modTable], t[modTable].count - 1, t[modTable].count);
    };
    terminal(kPhdr, 24, kPbag, kPgen, kPmod);
    terminal(kInst, 20, kIbag, kIgen, kImod);
    Append(tables[kShdr], t[kShdr], 0, t[kShdr].count);

    size_t body = 4;
    for (const auto& table : tables)
        body += 8 + table.size();
    out.assign(12, 0);
    std::memcpy(out.data(), "LIST", 4);
    PutU32(out.data() + 4, body);
    std::memcpy(out.data() + 8, "pdta", 4);
    for (int k = 0; k < kTableCount; ++k) {
        unsigned char head[8];
        std::memcpy(head, kTables[k].tag, 4);
        PutU32(head + 4, tables[k].size());
        out.insert(out.end(), head, head + 8);
        out.insert(out.end(), tables[k].begin(), tables[k].end());
    }
    return true;
}

std::shared_ptr<const SoundFontSubsetImage> MakeSoundFontSubset(const std::string& path,
                                                                const SoundFontPresets& keep,
                                                                std::string& error,
                                                                const SoundFontPresetKeys* keys) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        error = "cannot open " + path;
        return nullptr;
    }
    unsigned char head[12];
    if (!ReadExactly(f.get(), 0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0) {
        error = path + " is not a SoundFont 2 file";
        return nullptr;
    }
    const uint64_t end = 8 + static_cast<uint64_t>(U32(head + 4));
    for (uint64_t at = 12; at + 12 <= end;) {
        unsigned char chunk[12];
        if (!ReadExactly(f.get(), at, chunk, 12))
            break;
        const uint32_t size = U32(chunk + 4);
        const uint64_t next = at + 8 + size + (size & 1);
        if (std::memcmp(chunk, "LIST", 4) != 0 || std::memcmp(chunk + 8, "pdta", 4) != 0) {
            at = next;
            continue;
        }
        if (size < 4 || next < end || at + 8 + size > end) {
            error = path + ": the preset data is not the file's last chunk";
            return nullptr;
        }
        std::vector<unsigned char> pdta(size - 4);
        if (!ReadExactly(f.get(), at + 12, pdta.data(), pdta.size())) {
            error = path + ": the preset data cannot be read";
            return nullptr;
        }
        auto image = std::make_shared<SoundFontSubsetImage>();
        if (!SubsetPresetData(pdta, keep, image->tail, error, keys)) {
            error = path + ": " + error;
            return nullptr;
        }
        image->path = path;
        image->prefix = at;
        PutU32(image->riffSize, image->Size() - 8);
        // Presets kept: the rewritten header table's records less its terminal one.
        image->presetCount = static_cast<int>(U32(image->tail.data() + 16) / 38) - 1;
        return image;
    }
    error = path + " has no preset data";
    return nullptr;
}

SoundFontSubsetReader::SoundFontSubsetReader(std::shared_ptr<const SoundFontSubsetImage> image)
    : image_(std::move(image)) {
    if (image_)
        file_ = std::fopen(image_->path.c_str(), "rb");
}

SoundFontSubsetReader::~SoundFontSubsetReader() {
    if (file_)
        std::fclose(file_);
}

bool SoundFontSubsetReader::Read(void* buffer, uint64_t count) {
    if (!file_ || count > image_->Size() - position_)
        return false;
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t at = position_;
    uint64_t left = count;
    if (at < image_->prefix) {
        const uint64_t n = std::min(left, image_->prefix - at);
        if (!ReadExactly(file_, at, out, static_cast<size_t>(n)))
            return false;
        // The RIFF size field gives the view's length, not the file's.
        for (uint64_t i = at; i < at + n && i < 8; ++i)
            if (i >= 4)
                out[i - at] = image_->riffSize[i - 4];
        out += n;
        at += n;
        left -= n;
    }
    if (left > 0)
        std::memcpy(out, image_->tail.data() + (at - image_->prefix), static_cast<size_t>(left));
    position_ += count;
    return true;
}

bool SoundFontSubsetReader::Seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<int64_t>(position_);
    else if (origin == SEEK_END)
        base = static_cast<int64_t>(image_->Size());
    else if (origin != SEEK_SET)
        return false;
    const int64_t target = base + offset;
    if (target < 0 || static_cast<uint64_t>(target) > image_->Size())
        return false;
    position_ = static_cast<uint64_t>(target);
    return true;
}
