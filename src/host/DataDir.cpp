/*
 * Picks the resource folder and lists the places where the configuration dialog program may be.
 * FindDataDir tries the --data value, then $TINSELGROVE_DATA, then the build tree's data folder,
 * taken only when the program's real folder is the build's executable folder, then each installed
 * path relative to that folder. It records each place it looks at in tried. The *ForProcess
 * wrappers feed it /proc/self/exe, the environment and the compiled-in locations.
 */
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

// The result always ends in '/', and an empty path becomes "/".
std::string WithSlash(std::string p) {
    if (p.empty() || p.back() != '/')
        p += '/';
    return p;
}

// "/usr/bin/prog" gives "/usr/bin", a bare "prog" gives "." and "/prog" gives an empty string.
std::string DirName(const std::string& path) {
    const size_t s = path.find_last_of('/');
    return s == std::string::npos ? "." : path.substr(0, s);
}

// Falls back to the path as given when realpath fails, for example when the path does not exist.
std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// The program's own path, symlinks resolved; empty when it cannot be told.
std::string ProcessPath() {
    char exe[PATH_MAX] = {};
    // readlink writes no terminator, so the returned length bounds the string.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : "";
}

const char* const kConfigProgram = "tinselgrove-config";

} // namespace

bool IsDataDir(const std::string& path) {
    return IsDir(path);
}

DataDirChoice FindDataDir(const std::string& fromCommandLine, const char* fromEnvironment,
                          const std::string& exePath, const std::string& buildDataDir,
                          const std::string& buildExeDir,
                          const std::vector<std::string>& installedRelative) {
    DataDirChoice c;
    // An explicit choice is taken as it is, so that its absence is reported, not skipped.
    if (!fromCommandLine.empty()) {
        c.dir = WithSlash(fromCommandLine);
        c.tried.push_back(c.dir);
        return c;
    }
    // An empty environment value counts as unset.
    if (fromEnvironment && *fromEnvironment) {
        c.dir = WithSlash(fromEnvironment);
        c.tried.push_back(c.dir);
        return c;
    }
    const std::string exeDir = DirName(RealPath(exePath));
    // Both sides are resolved so that a symlinked build folder still matches; its data folder is
    // tried but not required.
    if (!buildExeDir.empty() && exeDir == RealPath(buildExeDir)) {
        c.tried.push_back(WithSlash(buildDataDir));
        if (IsDir(buildDataDir)) {
            c.dir = WithSlash(buildDataDir);
            return c;
        }
    }
    // The program runs from bin/, or from a copy in the XScreenSaver hack folder: each layout
    // has its own way to the share folder.  The first is reported when none exists.
    for (const std::string& relative : installedRelative) {
        const std::string candidate = WithSlash(exeDir + "/" + relative);
        // c.dir keeps the first candidate as the folder to report; one that exists replaces it in
        // resolved form.
        if (c.dir.empty())
            c.dir = candidate;
        c.tried.push_back(candidate);
        if (IsDir(candidate)) {
            c.dir = WithSlash(RealPath(candidate));
            return c;
        }
    }
    return c;
}

DataDirChoice FindDataDirForProcess(const std::string& fromCommandLine) {
    return FindDataDir(fromCommandLine, std::getenv("TINSELGROVE_DATA"), ProcessPath(),
                       TG_BUILD_DATA_DIR, TG_BUILD_EXE_DIR,
                       {TG_INSTALLED_DATA_RELATIVE, TG_INSTALLED_HACK_DATA_RELATIVE});
}

std::vector<std::string>
ConfigProgramCandidates(const std::string& exePath,
                        const std::vector<std::string>& installedRelative) {
    // Beside the program first, then each installed relative path; none is checked for existence
    // here.
    const std::string exeDir = DirName(RealPath(exePath));
    std::vector<std::string> candidates = {exeDir + "/" + kConfigProgram};
    for (const std::string& relative : installedRelative)
        candidates.push_back(WithSlash(exeDir + "/" + relative) + kConfigProgram);
    return candidates;
}

std::vector<std::string> ConfigProgramCandidatesForProcess() {
    return ConfigProgramCandidates(
        ProcessPath(), {TG_INSTALLED_CONFIG_RELATIVE, TG_INSTALLED_HACK_CONFIG_RELATIVE});
}
