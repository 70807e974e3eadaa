#include "BakeCarols.h"

#include "host/MidiWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace carols {

bool BuildCarols(const std::string& sourceDir, std::vector<CarolFile>& files, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(sourceDir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".abc")
            sources.push_back(entry.path());
    if (ec) {
        error = "cannot list " + sourceDir + ": " + ec.message();
        return false;
    }
    std::sort(sources.begin(), sources.end());
    std::vector<CarolFile> out;
    std::set<std::string> names;
    for (const fs::path& path : sources) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            error = "cannot read " + path.string();
            return false;
        }
        AbcTune tune;
        if (!ParseAbc(text.str(), tune, error)) {
            error = path.string() + ": " + error;
            return false;
        }
        if (tune.versions.empty()) {
            error = path.string() + ": no %%tg-version line names a file";
            return false;
        }
        for (const AbcVersion& v : tune.versions) {
            CarolFile f;
            if (!ArrangeCarol(tune, v, f, error)) {
                error = path.string() + ": " + error;
                return false;
            }
            if (f.seconds < kMinCarolSeconds || f.seconds > kMaxCarolSeconds) {
                error = path.string() + ": " + f.fileName + " lasts " +
                        std::to_string(static_cast<int>(f.seconds)) + " s, outside 30 s to 5 min";
                return false;
            }
            if (!names.insert(f.fileName).second) {
                error = path.string() + ": " + f.fileName + " is made twice";
                return false;
            }
            out.push_back(std::move(f));
        }
    }
    files = std::move(out);
    return true;
}

bool BakeCarols(const std::string& sourceDir, const std::string& outDir, std::string& error) {
    std::vector<CarolFile> files;
    if (!BuildCarols(sourceDir, files, error))
        return false;
    for (const CarolFile& f : files)
        if (!SaveFile(outDir + "/" + f.fileName, f.bytes, error))
            return false;
    return true;
}

} // namespace carols
