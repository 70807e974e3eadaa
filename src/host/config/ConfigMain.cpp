// tinselgrove-config: the configuration dialog as a program of its own, so that the screensaver
// never maps GTK and its libraries.  `tinselgrove --config` runs it with the resource folder
// it found (--data DIR); run directly, it finds the folder as the screensaver does.
#include "host/DataDir.h"
#include "host/config/ConfigDialog.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string dataDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc && argv[i + 1][0] != '\0') {
            dataDir = argv[++i];
        } else {
            std::fprintf(stderr,
                         "tinselgrove-config: unknown argument %s (usage: "
                         "tinselgrove-config [--data DIR])\n",
                         argv[i]);
            return 2;
        }
    }
    if (dataDir.empty())
        dataDir = FindDataDirForProcess("").dir;
    return RunConfigDialog(dataDir);
}
