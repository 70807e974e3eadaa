/*
 * Builds the hack description's tune menu from the tune table, keeping only the tunes whose file
 * exists as a regular file under the data folder. TuneOptions walks the table, checks each entry
 * with TuneFileInstalled, and writes one XML option line per installed tune with its name escaped.
 * FillHackDescription splices those lines into the template in place of the marker line.
 */
#include "host/HackXml.h"

#include "host/TuneTable.h"

#include <sys/stat.h>

namespace {

// Escapes the characters that could end a quoted attribute or start markup or an entity.
std::string XmlEscaped(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '\'':
            out += "&apos;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

} // namespace

bool TuneFileInstalled(const std::string& dataDir, int index) {
    if (index < 0 || index >= kTuneCount)
        return false;
    std::string path = dataDir;
    // An empty dataDir becomes "/", so the file is looked for from the root.
    if (path.empty() || path.back() != '/')
        path += '/';
    path += MusicFiles[index];
    struct stat st {};
    // A directory or a missing path counts as not installed.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string TuneOptions(const std::string& dataDir) {
    std::string lines;
    for (int i = 0; i < kTuneCount; ++i) {
        if (!TuneFileInstalled(dataDir, i))
            continue;
        // The id and --tune argument use the table index, not the position in the menu, so skipped
        // tunes leave gaps but the numbers still match the table.
        const std::string n = std::to_string(i);
        lines += "        <option id=\"tune" + n + "\" _label=\"" + XmlEscaped(TuneNames[i]) +
                 "\" arg-set=\"--tune " + n + "\"/>\n";
    }
    return lines;
}

std::string FillHackDescription(const std::string& templateText, const std::string& dataDir) {
    // The marker includes its newline, so the whole line is replaced; only the first occurrence is
    // filled in, and a template without it is returned unchanged.
    const std::string marker = "@TUNE_OPTIONS@\n";
    const size_t at = templateText.find(marker);
    if (at == std::string::npos)
        return templateText;
    return templateText.substr(0, at) + TuneOptions(dataDir) +
           templateText.substr(at + marker.size());
}
