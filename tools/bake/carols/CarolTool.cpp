// Bakes the carols on their own, and renders one with FluidSynth to a WAV file to listen to.
//   tinselgrove-bake-carols SOURCE_DIR OUT_DIR
//   tinselgrove-bake-carols --render FILE.mid OUT.wav [SOUNDFONT]
//   tinselgrove-bake-carols --list SOURCE_DIR
//   tinselgrove-bake-carols --dump TUNE.abc
//   tinselgrove-bake-carols --loudness FILE.mid... (integrated loudness of each, and the spread)
#include "BakeCarols.h"
#include "Loudness.h"

#include "host/FluidMidi.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Render(const char* midi, const char* wav, const char* soundFont) {
    std::vector<float> stereo;
    if (!RenderMidiFile(midi, soundFont, 600.0, stereo)) {
        std::fprintf(stderr, "cannot render %s with %s\n", midi, soundFont);
        return 1;
    }
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(wav, SFM_WRITE, &info);
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", wav, sf_strerror(nullptr));
        return 1;
    }
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(f, stereo.data(), static_cast<sf_count_t>(stereo.size() / 2));
    sf_close(f);
    double peak = 0.0;
    for (float v : stereo)
        peak = std::max(peak, static_cast<double>(v < 0 ? -v : v));
    std::printf("%s: %.1f s, peak %.3f\n", wav, stereo.size() / 2 / 44100.0, peak);
    return 0;
}

int Loudness(int count, char** midi) {
    double low = 1e9, high = -1e9;
    for (int i = 0; i < count; ++i) {
        std::vector<float> stereo;
        if (!RenderMidiFile(midi[i], kDefaultSoundFont, 600.0, stereo)) {
            std::fprintf(stderr, "cannot render %s with %s\n", midi[i], kDefaultSoundFont);
            return 1;
        }
        const double lufs = carols::IntegratedLoudness(stereo, 44100);
        low = std::min(low, lufs);
        high = std::max(high, lufs);
        std::printf("%-16s %6.1f LUFS\n",
                    std::strrchr(midi[i], '/') ? std::strrchr(midi[i], '/') + 1 : midi[i], lufs);
    }
    std::printf("spread %.1f dB (%.1f to %.1f LUFS)\n", high - low, low, high);
    return 0;
}

// Prints a melody bar by bar as note names with lengths in beats, to check it by eye.
int Dump(const char* abcPath) {
    std::FILE* f = std::fopen(abcPath, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", abcPath);
        return 1;
    }
    std::string text;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    carols::AbcTune tune;
    std::string error;
    if (!carols::ParseAbc(text, tune, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    static const char* names[12] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                    "F#", "G",  "Ab", "A",  "Bb", "B"};
    std::printf("%s: %.2f beats, %zu bars, pickup %.2f, %.0f bpm\n", tune.title.c_str(),
                tune.length, tune.bars.size(), tune.pickup, tune.beatsPerMinute);
    size_t bar = 0, chord = 0;
    for (const carols::AbcNote& note : tune.notes) {
        while (bar < tune.bars.size() && tune.bars[bar] <= note.start + 1e-9)
            std::printf("\n%3zu |", ++bar);
        while (chord < tune.chords.size() && tune.chords[chord].start <= note.start + 1e-9)
            std::printf(" [%s]", names[tune.chords[chord++].root]);
        std::printf(" %s%d:%g", names[note.key % 12], note.key / 12 - 1, note.length);
    }
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--render") == 0)
        return Render(argv[2], argv[3], argc >= 5 ? argv[4] : kDefaultSoundFont);
    if (argc >= 3 && std::strcmp(argv[1], "--loudness") == 0)
        return Loudness(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return Dump(argv[2]);
    std::string error;
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
        std::vector<carols::CarolFile> files;
        if (!carols::BuildCarols(argv[2], files, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (const carols::CarolFile& f : files)
            std::printf("%-16s %6.1f s\n", f.fileName.c_str(), f.seconds);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s SOURCE_DIR OUT_DIR | --list SOURCE_DIR | --render FILE.mid "
                     "OUT.wav [SOUNDFONT]\n",
                     argv[0]);
        return 2;
    }
    if (!carols::BakeCarols(argv[1], argv[2], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
