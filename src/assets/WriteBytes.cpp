#include "assets/WriteBytes.h"

#include <cstdio>
#include <memory>

bool WriteBytesToFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return false;
    return std::fclose(file.release()) == 0;
}
