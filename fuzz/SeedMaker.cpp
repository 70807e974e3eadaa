// Writes small seed corpora for the fuzz targets with the project's own writers, so that no
// binary seeds need to be committed.  Usage: tg_fuzz_seeds <folder> [archive...]; makes one
// sub-folder per target.  The lumps of the given archives (the baker's output) become seeds of
// the image and model targets, small archives whole seeds of the archive targets.
#include "assets/ResFile.h"
#include "assets/ResWriter.h"
#include "assets/TGAWriter.h"

#ifdef TG_SEEDS_MODEL
#include "model/MS3DWriter.h"
#endif
#ifdef TG_SEEDS_SETTINGS
#include "host/SettingsStore.h"
#endif

#include <jpeglib.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

fs::path root;

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = root / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes Pixels(uint32_t width, uint32_t height, uint32_t bytesPerPixel, bool runs) {
    Bytes p(size_t(width) * height * bytesPerPixel);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<unsigned char>(runs ? (i / (bytesPerPixel * 5)) * 40 : i * 29 + 3);
    return p;
}

struct TGASeed {
    const char* name;
    uint32_t width, height, bits;
    bool runLength, runs;
};
const TGASeed kTGASeeds[] = {
    {"raw24_2x2", 2, 2, 24, false, false},  {"raw32_3x2", 3, 2, 32, false, false},
    {"rle24_runs", 20, 3, 24, true, true},  {"rle24_mixed", 9, 4, 24, true, false},
    {"rle32_runs", 140, 2, 32, true, true}, {"rle32_mixed", 5, 5, 32, true, false},
    {"raw24_1x1", 1, 1, 24, false, false},  {"rle24_long", 300, 1, 24, true, true},
};

Bytes TGA(const TGASeed& s) {
    return EncodeTGA(Pixels(s.width, s.height, s.bits / 8, s.runs), s.width, s.height, s.bits,
                     s.runLength);
}

Bytes JPEG(uint32_t width, uint32_t height, bool grey, bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 60, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const Bytes pixels = Pixels(width, height, grey ? 1 : 3, false);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) +
                       size_t(cinfo.next_scanline) * width * (grey ? 1 : 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(out, out + outSize);
    free(out);
    return bytes;
}

Bytes WAV(int format, int channels, int rate, int frames) {
    const fs::path tmp = root / "wav.tmp";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!file)
        return {};
    std::vector<short> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(8000 * std::sin(i * 0.05));
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    std::ifstream in(tmp, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(tmp);
    return bytes;
}

#ifdef TG_SEEDS_MODEL
Bytes Model(bool withJoints) {
    MS3DModelDesc d;
    const VECTOR3D n{0, 0, 1};
    d.vertices.push_back({{0, 0, 0}, withJoints ? int8_t(0) : int8_t(-1)});
    d.vertices.push_back({{1, 0, 0}, withJoints ? int8_t(1) : int8_t(-1)});
    d.vertices.push_back({{0, 1, 0}, -1});
    d.vertices.push_back({{1, 1, 0}, -1});
    d.triangles.push_back({{0, 1, 2}, {n, n, n}, {0, 1, 0}, {0, 0, 1}});
    d.triangles.push_back({{1, 3, 2}, {n, n, n}, {1, 1, 0}, {0, 1, 1}});
    d.groups.push_back({"body", {0}, 0});
    d.groups.push_back({"tail", {1}, 1});
    for (const char* name : {"bark", "snow"}) {
        MS3DModelDesc::Material material;
        material.name = name;
        d.materials.push_back(material);
    }
    if (withJoints) {
        d.joints.push_back({"root",
                            "",
                            {0, 0, 0},
                            {0, 0, 0},
                            {{0.0f, {0, 0, 0}}, {1.0f, {0, 1, 0}}},
                            {{0.0f, {0, 0, 0}}, {1.0f, {0, 2, 0}}}});
        d.joints.push_back({"tip", "root", {0.1f, 0, 0}, {1, 0, 0}, {{0.5f, {1, 0, 0}}}, {}});
        d.totalFrames = 30;
    }
    Bytes out;
    EncodeMS3D(d, &out);
    return out;
}
#endif

Bytes Midi(int format, int tracks) {
    Bytes b = {'M', 'T',
               'h', 'd',
               0,   0,
               0,   6,
               0,   static_cast<unsigned char>(format),
               0,   static_cast<unsigned char>(tracks),
               0,   96};
    for (int t = 0; t < tracks; ++t) {
        const Bytes events = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo
                              0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00, // note on, running status
                              0x81, 0x00, 0xB0, 0x07, 0x64,             // controller after 128
                              0x00, 0xF0, 0x02, 0x7E, 0xF7,             // sysex
                              0x00, 0xFF, 0x2F, 0x00};                  // end of track
        b.insert(b.end(), {'M', 'T', 'r', 'k', 0, 0, 0, static_cast<unsigned char>(events.size())});
        b.insert(b.end(), events.begin(), events.end());
    }
    return b;
}

// Inputs above this size would be cut short by the fuzzers' -max_len.
constexpr uint32_t kMaxSeed = 64 * 1024;

void SplitArchive(const std::string& path) {
    RESFILE res;
    if (!res.Open(path.c_str())) {
        std::fprintf(stderr, "skipping %s: not an archive\n", path.c_str());
        return;
    }
    const std::string stem = fs::path(path).filename().string();
    if (res.fileLength <= kMaxSeed) {
        std::ifstream in(path, std::ios::binary);
        const Bytes whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Put("resfile", stem, whole);
        Put("package", stem, whole);
    }
    for (uint32_t i = 0; i < res.header.lumpCount; ++i) {
        const RESLUMP& lump = res.directory[i];
        void* data = nullptr;
        if (lump.size > kMaxSeed || !res.LoadData(static_cast<int>(i), &data))
            continue;
        const auto* bytes = static_cast<unsigned char*>(data);
        const Bytes lumpBytes(bytes, bytes + lump.size);
        delete[] bytes;
        const std::string name = stem + "." + std::to_string(i);
        if (lump.type == kResLumpTGA) {
            Put("tga_stream", name + ".tga", lumpBytes);
            Put("tga_file", name + ".tga", lumpBytes);
        } else if (lump.type == kResLumpJPEG) {
            Put("jpeg", name + ".jpg", lumpBytes);
        } else {
            Put("ms3d", name + ".ms3d", lumpBytes);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [archive...]\n", argv[0]);
        return 2;
    }
    root = argv[1];
    fs::create_directories(root);

    for (const TGASeed& s : kTGASeeds) {
        Put("tga_stream", std::string(s.name) + ".tga", TGA(s));
        Put("tga_file", std::string(s.name) + ".tga", TGA(s));
    }

    const Bytes jpegs[] = {JPEG(8, 8, false, false), JPEG(16, 4, true, false),
                           JPEG(17, 9, false, true)};
    Put("jpeg", "rgb.jpg", jpegs[0]);
    Put("jpeg", "grey.jpg", jpegs[1]);
    Put("jpeg", "progressive.jpg", jpegs[2]);

    {
        ResWriter images;
        images.AddLump(TGA(kTGASeeds[0]), 1, 1);
        images.AddLump(TGA(kTGASeeds[2]), 1, 2);
        images.AddLump(jpegs[0], 3, 0);
        images.AddLump({}, 9, 0);
        Put("resfile", "images.qpk", images.Build());
        Put("resfile", "empty.qpk", ResWriter().Build());
        Put("package", "textures.qpk", images.Build());
    }

#ifdef TG_SEEDS_MODEL
    Put("ms3d", "static.ms3d", Model(false));
    Put("ms3d", "animated.ms3d", Model(true));
    {
        ResWriter package;
        package.AddLump(Model(true), 0, 0);
        package.AddLump(TGA(kTGASeeds[3]), 1, 1);
        package.AddLump(jpegs[1], 3, 2);
        Put("package", "model.qpk", package.Build());
        Put("resfile", "model.qpk", package.Build());
    }
#endif

    Put("wav", "u8_mono.wav", WAV(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025, 200));
    Put("wav", "s16_stereo.wav", WAV(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 300));
    Put("wav", "float_mono.wav", WAV(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 100));

    Put("midi", "format0.mid", Midi(0, 1));
    Put("midi", "format1.mid", Midi(1, 3));

#ifdef TG_SEEDS_SETTINGS
    {
        const std::string path = (root / "settings.tmp.ini").string();
        SETTINGS settings;
        SettingsStore store = SettingsStore::AtPath(path);
        bool mainOnly = false;
        LoadPreferences(store, &settings, &mainOnly); // writes the defaults with the version
        settings.NUM_SNOW = 123;
        settings.BGTYPE = 0;
        SavePreferences(store, settings, true);
        std::ifstream in(path, std::ios::binary);
        const Bytes stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Put("settings", "stored.ini", stored);
        fs::remove(path);
    }
#endif
    for (int i = 2; i < argc; ++i)
        SplitArchive(argv[i]);

    const std::string noVersion = "[wqGlimmerbaySS]\nNumSnow=10\nWantSnow=true\n";
    Put("settings", "no_version.ini", Bytes(noVersion.begin(), noVersion.end()));
    return 0;
}
