#include "BakeCarols.h"

#include "host/MidiWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace carols {

namespace {

namespace fs = std::filesystem;

bool ReadText(const fs::path& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    text = buffer.str();
    return true;
}

std::vector<fs::path> Sources(const std::string& dir, const char* extension, std::error_code& ec) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Adds f unless it is out of the time range or its name is taken.
bool Accept(const fs::path& source, CarolFile f, std::set<std::string>& names,
            std::vector<CarolFile>& out, std::string& error) {
    if (f.seconds < kMinCarolSeconds || f.seconds > kMaxCarolSeconds) {
        error = source.string() + ": " + f.fileName + " lasts " +
                std::to_string(static_cast<int>(f.seconds)) + " s, outside 30 s to 5 min";
        return false;
    }
    if (!names.insert(f.fileName).second) {
        error = source.string() + ": " + f.fileName + " is made twice";
        return false;
    }
    out.push_back(std::move(f));
    return true;
}

// A medley: "file=NAME", "title=TEXT" and "part TUNE.abc key=value ..." lines; '#' comments.
bool BuildMedley(const fs::path& path, const std::map<std::string, AbcTune>& tunes, CarolFile& out,
                 std::string& error) {
    std::string text;
    if (!ReadText(path, text, error))
        return false;
    std::istringstream lines(text);
    std::string line, file, title;
    std::vector<MedleyPart> parts;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#')
            continue;
        if (first.rfind("file=", 0) == 0) {
            file = first.substr(5);
        } else if (first.rfind("title=", 0) == 0) {
            title = line.substr(line.find("title=") + 6);
        } else if (first == "part") {
            std::string tuneName, option;
            words >> tuneName;
            const auto it = tunes.find(tuneName);
            if (it == tunes.end()) {
                error =
                    path.string() + ":" + std::to_string(lineNo) + ": no tune \"" + tuneName + "\"";
                return false;
            }
            MedleyPart part;
            part.tune = &it->second;
            while (words >> option) {
                const size_t eq = option.find('=');
                if (eq == std::string::npos || eq == 0) {
                    error = path.string() + ":" + std::to_string(lineNo) + ": option \"" + option +
                            "\" is not key=value";
                    return false;
                }
                part.options.options.emplace_back(option.substr(0, eq), option.substr(eq + 1));
            }
            parts.push_back(std::move(part));
        } else {
            error = path.string() + ":" + std::to_string(lineNo) + ": line not understood";
            return false;
        }
    }
    if (!ArrangeMedley(file, title, parts, out, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    return true;
}

} // namespace

bool BuildCarols(const std::string& sourceDir, std::vector<CarolFile>& files, std::string& error) {
    std::error_code ec;
    const std::vector<fs::path> abc = Sources(sourceDir, ".abc", ec);
    const std::vector<fs::path> medleys = Sources(sourceDir, ".medley", ec);
    if (ec) {
        error = "cannot list " + sourceDir + ": " + ec.message();
        return false;
    }
    std::vector<CarolFile> out;
    std::set<std::string> names;
    std::map<std::string, AbcTune> tunes;
    for (const fs::path& path : abc) {
        std::string text;
        if (!ReadText(path, text, error))
            return false;
        AbcTune tune;
        if (!ParseAbc(text, tune, error)) {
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
            if (!Accept(path, std::move(f), names, out, error))
                return false;
        }
        tunes[path.filename().string()] = std::move(tune);
    }
    for (const fs::path& path : medleys) {
        CarolFile f;
        if (!BuildMedley(path, tunes, f, error) || !Accept(path, std::move(f), names, out, error))
            return false;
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
