// tinselgrove-hack-xml TEMPLATE DATA_DIR OUTPUT: writes the hack description for the carols
// that DATA_DIR holds (run by the build after the content is baked).
#include "host/HackXml.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tinselgrove-hack-xml TEMPLATE DATA_DIR OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) {
        std::fprintf(stderr, "tinselgrove-hack-xml: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << FillHackDescription(text.str(), argv[2]);
    out.close();
    if (!out) {
        std::fprintf(stderr, "tinselgrove-hack-xml: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
