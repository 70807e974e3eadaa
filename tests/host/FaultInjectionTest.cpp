// Fault injection over the resource folder: each file of the baked data missing, empty,
// truncated or with bytes flipped, then the headless program run on it.  It must neither crash
// nor hang, must show the cleared screen or a picture, must say on standard error what failed
// (naming the damaged file) and where when the scene cannot run, and must leave the settings
// store byte-identical.
//
// The default is a short table of cases over the archives.  scripts/fault-inject.sh runs the
// long version through these variables:
//   TG_FAULT_ROUNDS   random cases of each kind per file (default 1)
//   TG_FAULT_SEED     seed of the damage (default 2026)
//   TG_FAULT_FILES    "all" for every file in the folder, else the archives only (the
//                     sound and music files are only removed and emptied: headless runs do
//                     not read them)
//   TG_FAULT_PROGRAM  the program (default the build's tinselgrove)
//   TG_FAULT_DATA     the intact resource folder (default the build's baked data)
//   TG_FAULT_TIMEOUT  seconds before a run counts as hung (default 120)
//   TG_FAULT_KEEP     folder that receives every damaged file that failed a check
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tgtest;

namespace {

std::string Env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

bool IsArchive(const std::string& name) {
    auto ends = [&](const char* s) {
        const size_t n = std::strlen(s);
        return name.size() >= n && name.compare(name.size() - n, n, s) == 0;
    };
    return ends(".qpk") || ends(".trinketry");
}

std::vector<std::string> DataFiles(const std::string& dir, bool all) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            struct stat st {};
            if (name[0] == '.' || stat((dir + "/" + name).c_str(), &st) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            if (all || IsArchive(name))
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

uint32_t Le32(const std::vector<unsigned char>& b, size_t at) {
    if (at + 4 > b.size())
        return 0;
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Offsets where parsers make decisions: the archive header and directory and the first bytes
// of each lump (image and model headers).  Empty for a file that is not an archive.
std::vector<size_t> StructureOffsets(const std::vector<unsigned char>& b) {
    std::vector<size_t> at;
    if (b.size() < 24 || std::memcmp(b.data(), "QPAK", 4) != 0)
        return at;
    for (size_t i = 0; i < 24; ++i)
        at.push_back(i);
    const uint32_t count = Le32(b, 12), dir = Le32(b, 20);
    for (uint32_t i = 0; i < count && i < 4096; ++i) {
        const size_t entry = dir + size_t{i} * 28;
        if (entry + 28 > b.size())
            break;
        for (size_t k = 0; k < 16; ++k)
            at.push_back(entry + k);
        const uint32_t offset = Le32(b, entry + 4), size = Le32(b, entry);
        for (size_t k = 0; k < 128 && k < size && offset + k < b.size(); ++k)
            at.push_back(offset + k);
    }
    return at;
}

enum class Kind { Missing, Empty, Truncated, TruncatedEarly, Flipped, StructureFlipped };

struct Damage {
    std::string file;
    Kind kind;
    unsigned seed;
    std::string what; // filled in by Apply
};

// The damaged copy of `intact`, or false for a missing file.
bool Apply(Damage& d, const std::vector<unsigned char>& intact, std::vector<unsigned char>& out) {
    std::mt19937 rng(d.seed);
    auto pick = [&](size_t n) {
        return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0;
    };
    out = intact;
    std::ostringstream what;
    switch (d.kind) {
    case Kind::Missing:
        d.what = "missing";
        return false;
    case Kind::Empty:
        out.clear();
        what << "empty";
        break;
    case Kind::Truncated:
    case Kind::TruncatedEarly: {
        const size_t limit =
            d.kind == Kind::Truncated ? intact.size() : std::min<size_t>(intact.size(), 65536);
        const size_t keep = 1 + pick(limit > 1 ? limit - 1 : 1);
        out.resize(std::min(keep, intact.size()));
        what << "truncated to " << out.size() << " of " << intact.size() << " bytes";
        break;
    }
    case Kind::Flipped:
    case Kind::StructureFlipped: {
        std::vector<size_t> where;
        if (d.kind == Kind::StructureFlipped)
            where = StructureOffsets(intact);
        const int flips = 1 + static_cast<int>(pick(8));
        what << flips << " byte(s) changed at";
        for (int i = 0; i < flips && !out.empty(); ++i) {
            const size_t at = where.empty() ? pick(out.size()) : where[pick(where.size())];
            out[at] ^= static_cast<unsigned char>(1 + pick(255));
            what << ' ' << at;
        }
        break;
    }
    }
    d.what = what.str();
    return true;
}

const char* KindName(Kind k) {
    switch (k) {
    case Kind::Missing:
        return "missing";
    case Kind::Empty:
        return "empty";
    case Kind::Truncated:
        return "truncated";
    case Kind::TruncatedEarly:
        return "truncated-early";
    case Kind::Flipped:
        return "flipped";
    case Kind::StructureFlipped:
        return "structure-flipped";
    }
    return "?";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t Lines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

class FaultInjection : public ::testing::Test {
  protected:
    TempDir dir;
    const std::string program = Env("TG_FAULT_PROGRAM", TG_PROGRAM);
    const std::string data = Env("TG_FAULT_DATA", TG_BAKED_DATA_DIR);
    const double timeout = std::atof(Env("TG_FAULT_TIMEOUT", "120").c_str());
    const std::string keep = Env("TG_FAULT_KEEP", "");
    std::string store; // the store file inside the test's own XDG_CONFIG_HOME

    std::vector<std::string> ChildEnv() const {
        // Sanitizer reports get exit codes of their own, apart from the program's 1.
        std::vector<std::string> env = {
            "XDG_CONFIG_HOME=" + dir.File("config"),
            "TINSELGROVE_DATA=", "ASAN_OPTIONS=" + Env("ASAN_OPTIONS", "") + ":exitcode=23",
            "UBSAN_OPTIONS=" + Env("UBSAN_OPTIONS", "") + ":exitcode=24:print_stacktrace=1"};
        struct stat st {};
        if (stat(TG_LSAN_SUPPRESSIONS, &st) == 0)
            env.push_back("LSAN_OPTIONS=" + Env("LSAN_OPTIONS", "") +
                          ":suppressions=" TG_LSAN_SUPPRESSIONS);
        return env;
    }
    int Run(const std::string& dataDir, const std::string& png, std::string* err) {
        return RunProgram({program, "--data", dataDir, "--snapshot", png, "--at", "3", "--seed",
                           "7", "--size", "64x48"},
                          ChildEnv(), dir.path(), err, timeout);
    }
};

TEST_F(FaultInjection, DamagedResourcesNeitherCrashNorHangNorTouchTheStore) {
    const bool all = Env("TG_FAULT_FILES", "") == "all";
    const std::vector<std::string> files = DataFiles(data, all);
    if (files.empty())
        GTEST_SKIP() << "no baked data in " << data << " (build tinselgrove-data)";
    const int rounds = std::max(1, std::atoi(Env("TG_FAULT_ROUNDS", "1").c_str()));
    const unsigned seed =
        static_cast<unsigned>(std::strtoul(Env("TG_FAULT_SEED", "2026").c_str(), nullptr, 10));

    // A user's store (headless runs read it and never write it), then the intact run: the
    // scene renders.
    store = dir.File("config/tinselgrove/wqGlimmerbaySS.ini");
    mkdir(dir.File("config").c_str(), 0700);
    mkdir(dir.File("config/tinselgrove").c_str(), 0700);
    const std::string text = "[wqGlimmerbaySS]\nversion=1.0\nMainMonitorOnly=false\n"
                             "NumSnow=3000\nTrailLength=20\nBGType=1\nSelectedTune=58\n"
                             "PlayMusic=false\nWantSound=true\nWantSnow=true\nWantTrail=true\n";
    WriteBytes(store, std::vector<unsigned char>(text.begin(), text.end()));
    const std::vector<unsigned char> storeBytes = ReadBytes(store);
    ASSERT_FALSE(storeBytes.empty()) << "no store at " << store;
    std::string err;
    ASSERT_EQ(Run(data, dir.File("intact.png"), &err), 0) << err;
    RgbImage img;
    ASSERT_TRUE(ReadPng(dir.File("intact.png"), img));
    ASSERT_GT(img.DistinctColours(), 20u) << "the intact data should show the scene";
    ASSERT_EQ(ReadBytes(store), storeBytes);

    std::vector<Damage> cases;
    for (const std::string& f : files) {
        cases.push_back({f, Kind::Missing, 0, ""});
        cases.push_back({f, Kind::Empty, 0, ""});
        // A headless run plays no sound or music, so it never reads the WAV and MIDI files:
        // their decoders are fuzzed instead, and here they only go missing or empty.
        if (!IsArchive(f))
            continue;
        for (int r = 0; r < rounds; ++r)
            for (Kind k :
                 {Kind::Truncated, Kind::TruncatedEarly, Kind::Flipped, Kind::StructureFlipped})
                cases.push_back({f, k, seed + static_cast<unsigned>(cases.size()) * 7919u, ""});
    }

    int failed = 0, sceneFailed = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        Damage& d = cases[i];
        // A fresh folder: links to the intact files, a damaged copy of one.
        const std::string caseDir = dir.File("case" + std::to_string(i));
        mkdir(caseDir.c_str(), 0755);
        for (const std::string& f : DataFiles(data, true)) {
            if (f != d.file) {
                ASSERT_EQ(symlink((data + "/" + f).c_str(), (caseDir + "/" + f).c_str()), 0);
            }
        }
        const std::vector<unsigned char> intact = ReadBytes(data + "/" + d.file);
        std::vector<unsigned char> damaged;
        if (Apply(d, intact, damaged))
            WriteBytes(caseDir + "/" + d.file, damaged);

        const std::string png = caseDir + ".png";
        const int status = Run(caseDir, png, &err);
        std::vector<std::string> problems;
        if (status < 0)
            problems.push_back("hung (killed after " + std::to_string(timeout) + " s)");
        else if (status != 0 && status != 1)
            problems.push_back("exit status " + std::to_string(status));
        if (Contains(err, "Sanitizer") || Contains(err, "runtime error"))
            problems.push_back("sanitizer report");
        if (Lines(err) > 20)
            problems.push_back("repeats itself on standard error (" + std::to_string(Lines(err)) +
                               " lines)");
        RgbImage shot;
        if (status == 0 || status == 1) {
            if (!ReadPng(png, shot) || shot.width != 64 || shot.height != 48)
                problems.push_back("no picture written");
            else if (status == 1 && shot.DistinctColours() != 1)
                problems.push_back("scene failed but the picture is not the cleared screen");
        }
        if (status == 1) {
            ++sceneFailed;
            if (!Contains(err, caseDir + "/"))
                problems.push_back("standard error does not say where it looked");
            if (!Contains(err, "\"" + d.file + "\""))
                problems.push_back("standard error does not name the damaged file");
        }
        if (ReadBytes(store) != storeBytes)
            problems.push_back("the settings store changed");

        const std::string label = d.file + " " + KindName(d.kind) + ": " + d.what;
        const std::string firstLine = err.substr(0, err.find('\n'));
        std::printf("[ fault ] %-40.40s exit %3d  %s\n", label.c_str(), status,
                    firstLine.substr(0, 110).c_str());
        if (!problems.empty()) {
            ++failed;
            std::string all;
            for (const std::string& p : problems)
                all += "\n  - " + p;
            ADD_FAILURE() << label << all << "\nstandard error:\n" << err.substr(0, 4000);
            if (!keep.empty()) {
                mkdir(keep.c_str(), 0755);
                WriteBytes(keep + "/" + d.file + ".case" + std::to_string(i), damaged);
            }
        }
        // Restore the store if a faulty run changed it, so later cases are judged alone.
        if (ReadBytes(store) != storeBytes)
            WriteBytes(store, storeBytes);
    }
    std::printf("[ fault ] %zu cases over %zu file(s) in %s: %d failed checks, %d runs ended "
                "with the cleared screen\n",
                cases.size(), files.size(), data.c_str(), failed, sceneFailed);
}

} // namespace
