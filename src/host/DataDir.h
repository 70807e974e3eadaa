// Finds the resource directory: --data, else $TINSELGROVE_DATA, else the build tree's data
// folder (when the program runs from its build tree), else the first installed share folder,
// among `installedRelative` (paths from the program's real folder), that exists.  Any time; never
// fails: the last candidate is returned even when it does not exist, and `tried` lists every place
// looked at, for the error message.
#pragma once

#include <string>
#include <vector>

struct DataDirChoice {
    std::string dir;                // ends in "/"
    std::vector<std::string> tried; // in the order they were considered
};

// exePath: the program's own path ("/proc/self/exe", symlinks resolved); buildDataDir and
// buildExeDir are the compiled-in build tree locations.
DataDirChoice FindDataDir(const std::string& fromCommandLine, const char* fromEnvironment,
                          const std::string& exePath, const std::string& buildDataDir,
                          const std::string& buildExeDir,
                          const std::vector<std::string>& installedRelative);

// The data folder for this process with the compiled-in locations.
DataDirChoice FindDataDirForProcess(const std::string& fromCommandLine);

// True when the path names an existing folder.
bool IsDataDir(const std::string& path);

// Where `tinselgrove --config` looks for the dialog program (tinselgrove-config), in order:
// beside the program (the build tree), then the installed libexec folder, among
// `installedRelative` (paths from the program's real folder).
std::vector<std::string> ConfigProgramCandidates(const std::string& exePath,
                                                 const std::vector<std::string>& installedRelative);

// The same with this process's path and the compiled-in install layout.
std::vector<std::string> ConfigProgramCandidatesForProcess();
