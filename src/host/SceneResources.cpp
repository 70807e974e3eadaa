#include "host/SceneResources.h"

#include "assets/ResFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

std::vector<std::string> SceneResourceFiles(const SETTINGS& settings, bool /*preview*/) {
    std::vector<std::string> files = {"quillon.trinketry", "c.qpk"};
    if (settings.BGTYPE > 0)
        files.push_back("b1.qpk"); // the sky is loaded only for the night-sky background
    files.push_back("s.qpk");
    return files;
}

std::string DescribeSetupFailure(const std::string& dir, const SETTINGS& settings, bool preview) {
    std::string base = dir;
    if (base.empty() || base.back() != '/')
        base += '/';
    std::string checked;
    for (const std::string& name : SceneResourceFiles(settings, preview)) {
        const std::string path = base + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            return "\"" + name + "\" could not be loaded: " + std::strerror(errno) +
                   " (looked in " + base + ")";
        if (!S_ISREG(st.st_mode))
            return "\"" + name + "\" could not be loaded: not a regular file (looked in " + base +
                   ")";
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return "\"" + name + "\" could not be loaded: it cannot be read (looked in " + base +
                   ")";
        checked += (checked.empty() ? "" : ", ") + name;
    }
    // Every file is there: name the first archive whose header, directory or lumps are broken.
    for (const std::string& name : SceneResourceFiles(settings, preview)) {
        RESFILE archive;
        if (!archive.Open((base + name).c_str()))
            return "\"" + name + "\" is damaged: not a complete resource archive (looked in " +
                   base + ")";
        for (uint32_t i = 0; i < archive.header.lumpCount; ++i) {
            void* data = nullptr;
            if (!archive.LoadData(static_cast<int>(i), &data))
                return "\"" + name + "\" is damaged: lump " + std::to_string(i) +
                       " cannot be read (looked in " + base + ")";
            delete[] static_cast<unsigned char*>(data);
        }
    }
    return "a resource in " + base + " is damaged or incomplete (present: " + checked + ")";
}
