#include "host/SceneResources.h"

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
    return "a resource in " + base + " is damaged or incomplete (present: " + checked + ")";
}
