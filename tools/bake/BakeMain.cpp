// tinselgrove-bake OUTDIR [CONTENTDIR]: writes the whole resource directory into OUTDIR.
// Each step makes one file; a failing step is reported and the bake fails, so the build
// never carries on with half a data directory.
#include "BakeSteps.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#ifndef TG_CONTENT_DIR
#define TG_CONTENT_DIR "content"
#endif

namespace {

struct Step {
    const char* name;
    bake::BakeStep run;
};

const std::vector<Step> kSteps = {
    {"c.qpk", bake::BakeCityFile},      {"b1.qpk", bake::BakeSkyFile},
    {"s.qpk", bake::BakeSleighFile},    {"quillon.trinketry", bake::BakeImagesFile},
    {"bells.wav", bake::BakeBellsFile}, {"hohoho.wav", bake::BakeVoiceFile},
    {"wind.wav", bake::BakeWindFile},   {"carols", bake::BakeCarolFiles},
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "usage: %s OUTDIR [CONTENTDIR]\n"
                     "Writes Tinselgrove's resource directory into OUTDIR.\n",
                     argv[0]);
        return argc == 2 ? 0 : 2;
    }
    bake::BakeContext context{argv[1], argc == 3 ? argv[2] : TG_CONTENT_DIR};
    std::error_code ec;
    std::filesystem::create_directories(context.outDir, ec);
    if (ec) {
        std::fprintf(stderr, "tinselgrove-bake: cannot create %s: %s\n", context.outDir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    for (const Step& step : kSteps) {
        auto start = std::chrono::steady_clock::now();
        std::string error;
        bool ok = false;
        try {
            ok = step.run(context, &error);
        } catch (const std::exception& e) { // a generator outgrew a format limit
            error = e.what();
        }
        if (!ok) {
            std::fprintf(stderr, "tinselgrove-bake: %s: %s\n", step.name, error.c_str());
            return 1;
        }
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("baked %-18s %6.0f ms\n", step.name, ms);
    }
    return 0;
}
