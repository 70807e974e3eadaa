// Shared pieces of the fuzz targets: inputs as files without touching the disk, silenced
// alerts and the headless OpenGL context for loaders that build textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tgfuzz {

// An in-memory file (memfd) whose contents are replaced per input; path() names it for
// readers that open files themselves.
class MemFile {
  public:
    MemFile();
    ~MemFile();
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    // Replaces the contents; aborts the run when the memory file cannot be written.
    void Set(const uint8_t* data, size_t size);
    const std::string& path() const { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

// Installs a MessageBox sink that drops every alert (decoders alert on every bad input).
void SilenceMessages();

// Makes a headless OpenGL context current once per process; aborts when there is none.
void EnsureGL();

} // namespace tgfuzz
