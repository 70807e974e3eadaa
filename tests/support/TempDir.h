// A fresh temporary folder per test, removed with everything in it when the object dies.
#pragma once

#include <string>
#include <vector>

namespace tgtest {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; } // without a final "/"
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    void Write(const std::string& name, const std::string& text) const;
    std::vector<unsigned char> Read(const std::string& name) const;

  private:
    std::string path_;
};

} // namespace tgtest
