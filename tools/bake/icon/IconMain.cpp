// tinselgrove-icons OUTDIR: writes the application icon into OUTDIR as a hicolor theme tree,
// OUTDIR/hicolor/NxN/apps/tinselgrove.png for each fixed size and
// OUTDIR/hicolor/scalable/apps/tinselgrove.svg.
#include "host/PngWriter.h"
#include "icon/IconRender.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\nWrites the Tinselgrove icon as a hicolor tree.\n",
                     argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root = fs::path(argv[1]) / "hicolor";
    const icon::Art art = icon::TinselgroveIcon();
    std::error_code ec;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const fs::path dir = root / name / "apps";
        fs::create_directories(dir, ec);
        std::string error;
        if (ec || !WritePngRgba((dir / "tinselgrove.png").string(), size, size,
                                icon::Rasterise(art, size), error)) {
            std::fprintf(stderr, "tinselgrove-icons: %s: %s\n", name.c_str(),
                         ec ? ec.message().c_str() : error.c_str());
            return 1;
        }
    }
    const fs::path scalable = root / "scalable" / "apps";
    fs::create_directories(scalable, ec);
    std::ofstream svg(scalable / "tinselgrove.svg");
    svg << icon::ToSvg(art);
    svg.close();
    if (ec || !svg) {
        std::fprintf(stderr, "tinselgrove-icons: cannot write %s\n",
                     (scalable / "tinselgrove.svg").c_str());
        return 1;
    }
    return 0;
}
