#include "assets/ResWriter.h"

#include "assets/ResFile.h"
#include "assets/WriteBytes.h"

#include <limits>
#include <utility>

namespace {

void PutLE32(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

} // namespace

int ResWriter::AddLump(std::vector<unsigned char> data, uint32_t type, uint32_t alphaMode) {
    lumps_.push_back({std::move(data), type, alphaMode});
    return static_cast<int>(lumps_.size() - 1);
}

std::vector<unsigned char> ResWriter::Build() const {
    uint64_t total = kResHeaderSize;
    for (const Lump& lump : lumps_)
        total += lump.data.size();
    const uint64_t directoryOffset = total;
    total += uint64_t(kResLumpSize) * lumps_.size();
    if (total > std::numeric_limits<uint32_t>::max())
        return {};

    std::vector<unsigned char> out;
    out.reserve(static_cast<size_t>(total));
    out.insert(out.end(), {'Q', 'P', 'A', 'K'});
    PutLE32(out, 0); // reserved
    PutLE32(out, 0); // reserved
    PutLE32(out, static_cast<uint32_t>(lumps_.size()));
    PutLE32(out, ~static_cast<uint32_t>(total));
    PutLE32(out, static_cast<uint32_t>(directoryOffset));

    std::vector<uint32_t> offsets;
    for (const Lump& lump : lumps_) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), lump.data.begin(), lump.data.end());
    }
    for (size_t i = 0; i < lumps_.size(); ++i) {
        PutLE32(out, static_cast<uint32_t>(lumps_[i].data.size()));
        PutLE32(out, offsets[i]);
        PutLE32(out, lumps_[i].type);
        PutLE32(out, lumps_[i].alphaMode);
        for (int r = 0; r < 3; ++r)
            PutLE32(out, 0); // reserved
    }
    return out;
}

bool ResWriter::WriteFile(const std::string& path) const {
    const std::vector<unsigned char> bytes = Build();
    if (bytes.empty())
        return false;
    return WriteBytesToFile(path, bytes);
}
