// Builds resource archives ("QPAK") in memory for the content baker and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ResWriter {
  public:
    // Any time.  Appends a lump and returns its index (its position in the directory).
    int AddLump(std::vector<unsigned char> data, uint32_t type = 0, uint32_t alphaMode = 0);

    // Any time.  The whole archive: header, lumps in order, then the directory; lengthCheck is
    // the complement of the total length.  Empty when the archive would exceed 4 GiB.
    std::vector<unsigned char> Build() const;

    // Any time.  Writes Build() to `path`; false when the file cannot be written in full.
    bool WriteFile(const std::string& path) const;

    size_t LumpCount() const { return lumps_.size(); }

  private:
    struct Lump {
        std::vector<unsigned char> data;
        uint32_t type;
        uint32_t alphaMode;
    };
    std::vector<Lump> lumps_;
};
