#include "host/DataDir.h"

#include <algorithm>
#include <cstdlib>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDir(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSlash(std::string p) {
    if (p.empty() || p.back() != '/')
        p += '/';
    return p;
}

std::string DirName(const std::string& path) {
    const size_t s = path.find_last_of('/');
    return s == std::string::npos ? "." : path.substr(0, s);
}

std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

} // namespace

bool IsDataDir(const std::string& path) {
    return IsDir(path);
}

DataDirChoice FindDataDir(const std::string& fromCommandLine, const char* fromEnvironment,
                          const std::string& exePath, const std::string& buildDataDir,
                          const std::string& buildExeDir, const std::string& installedRelative) {
    DataDirChoice c;
    // An explicit choice is taken as it is, so that its absence is reported, not skipped.
    if (!fromCommandLine.empty()) {
        c.dir = WithSlash(fromCommandLine);
        c.tried.push_back(c.dir);
        return c;
    }
    if (fromEnvironment && *fromEnvironment) {
        c.dir = WithSlash(fromEnvironment);
        c.tried.push_back(c.dir);
        return c;
    }
    const std::string exeDir = DirName(RealPath(exePath));
    if (!buildExeDir.empty() && exeDir == RealPath(buildExeDir)) {
        c.tried.push_back(WithSlash(buildDataDir));
        if (IsDir(buildDataDir)) {
            c.dir = WithSlash(buildDataDir);
            return c;
        }
    }
    c.dir = WithSlash(exeDir + "/" + installedRelative);
    c.tried.push_back(c.dir);
    if (IsDir(c.dir))
        c.dir = WithSlash(RealPath(c.dir));
    return c;
}

DataDirChoice FindDataDirForProcess(const std::string& fromCommandLine) {
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string exePath = n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
    DataDirChoice c = FindDataDir(fromCommandLine, std::getenv("TINSELGROVE_DATA"), exePath,
                                  TG_BUILD_DATA_DIR, TG_BUILD_EXE_DIR, TG_INSTALLED_DATA_RELATIVE);
    if (IsDir(c.dir))
        return c;
    // Installed on PATH rather than in XScreenSaver's folder: the share folder is nearer.
    DataDirChoice fromBin =
        FindDataDir(fromCommandLine, std::getenv("TINSELGROVE_DATA"), exePath, TG_BUILD_DATA_DIR,
                    TG_BUILD_EXE_DIR, TG_INSTALLED_DATA_RELATIVE_FROM_BIN);
    for (const std::string& t : fromBin.tried)
        if (std::find(c.tried.begin(), c.tried.end(), t) == c.tried.end())
            c.tried.push_back(t);
    if (IsDir(fromBin.dir))
        c.dir = fromBin.dir;
    return c;
}
