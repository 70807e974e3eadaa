/*
 * Adds this hack to the "programs:" resource of the user's ~/.xscreensaver.
 * RegisterWithXScreenSaver reads that file and cuts the "*programs:" resource out of the first
 * app-defaults file that has one. It passes both texts to AddHackToProgramList, which works on a
 * vector of lines and returns the text rejoined with a newline after every line. That text goes to
 * a temporary file beside the original, which is then renamed over it.
 */
#include "host/Register.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool EndsWithBackslash(const std::string& line) {
    const size_t last = line.find_last_not_of(" \t");
    return last != std::string::npos && line[last] == '\\';
}

// True when the line starts the programs resource ("programs:" or "*programs:").
bool IsProgramsLine(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t*");
    return first != std::string::npos && line.compare(first, 9, "programs:") == 0;
}

bool ListsTheHack(const std::vector<std::string>& lines) {
    bool inPrograms = false;
    for (const std::string& line : lines) {
        if (IsProgramsLine(line))
            inPrograms = true;
        // The search runs before the continuation test, so the resource's last line is searched
        // too; "tinselgrove" outside the resource, such as in another setting, does not count.
        if (inPrograms && line.find("tinselgrove") != std::string::npos)
            return true;
        if (inPrograms && !EndsWithBackslash(line))
            inPrograms = false;
    }
    return false;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The lines with the hack's entry inserted as the first of the programs resource.
std::vector<std::string> Inserted(std::vector<std::string> lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!IsProgramsLine(lines[i]))
            continue;
        std::string& head = lines[i];
        if (!EndsWithBackslash(head)) {
            // A one-line list: end its entry so that the next line continues it.
            const std::string value = head.substr(head.find(':') + 1);
            // An empty head, "programs:", gets "\t\\" so the inserted entry is its first value;
            // "programs: foo" becomes "programs: foo \n\" so the existing entry ends before the
            // new one.
            head += value.find_first_not_of(" \t") == std::string::npos ? "\t\\" : " \\n\\";
        }
        // Only the first programs line is changed; the entry goes straight after the head, so it
        // becomes the list's first entry.
        lines.insert(lines.begin() + static_cast<long>(i) + 1, kHackEntry);
        return lines;
    }
    return lines;
}

std::string ReadFile(const std::string& path, bool& exists, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    struct stat st {};
    exists = stat(path.c_str(), &st) == 0;
    // A missing file counts as readable with empty text; only an existing non-regular or
    // unopenable path fails.
    ok = !exists || (S_ISREG(st.st_mode) && in);
    std::stringstream s;
    if (in)
        s << in.rdbuf();
    return s.str();
}

} // namespace

std::string ProgramsResource(const std::string& appDefaults) {
    std::vector<std::string> out;
    bool inPrograms = false;
    for (const std::string& line : Lines(appDefaults)) {
        // Unlike IsProgramsLine, this needs "*programs:" at the very start of the line; the copy
        // ends after the first line that does not end with a backslash.
        if (!inPrograms && line.rfind("*programs:", 0) == 0)
            inPrograms = true;
        if (!inPrograms)
            continue;
        out.push_back(line);
        if (!EndsWithBackslash(line))
            break;
    }
    return Join(out);
}

std::string AddHackToProgramList(const std::string& current, bool exists,
                                 const std::string& systemList) {
    std::vector<std::string> lines = Lines(current);
    // When the file is missing, `current` is empty, so a listed hack is only looked for in real
    // text.
    if (exists && ListsTheHack(lines))
        return current;
    bool hasPrograms = false;
    for (const std::string& line : lines)
        hasPrograms = hasPrograms || IsProgramsLine(line);
    if (!hasPrograms) {
        // Without a list of its own the account uses XScreenSaver's: start from that one, so
        // that adding this hack takes none of the others away.
        std::vector<std::string> list = Lines(systemList);
        if (list.empty())
            list.push_back("*programs:");
        // Leading '*' are dropped, so "*programs:" from app-defaults is written as "programs:".
        list[0] = list[0].substr(list[0].find_first_not_of('*'));
        // A blank line separates the appended list from text that does not already end in one.
        if (!lines.empty() && !lines.back().empty())
            lines.push_back("");
        lines.insert(lines.end(), list.begin(), list.end());
    }
    return Join(Inserted(lines));
}

int RegisterWithXScreenSaver() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        std::fprintf(stderr, "tinselgrove: HOME is not set: cannot find ~/.xscreensaver\n");
        return 1;
    }
    const std::string path = std::string(home) + "/.xscreensaver";
    bool exists = false, readable = false;
    const std::string current = ReadFile(path, exists, readable);
    if (!readable) {
        std::fprintf(stderr, "tinselgrove: cannot read %s\n", path.c_str());
        return 1;
    }
    bool sysExists = false, sysReadable = false;
    std::string system;
    for (const char* candidate :
         {"/etc/X11/app-defaults/XScreenSaver", "/usr/share/X11/app-defaults/XScreenSaver"}) {
        // A candidate that is missing or has no resource gives empty text and the next is tried;
        // if neither has one, `system` stays empty and a bare "programs:" list holding only this
        // hack is made.
        system = ProgramsResource(ReadFile(candidate, sysExists, sysReadable));
        if (!system.empty())
            break;
    }
    const std::string updated = AddHackToProgramList(current, exists, system);
    // Equal text means the hack was listed already, since any insertion adds a line.
    if (exists && updated == current) {
        std::printf("tinselgrove: %s lists tinselgrove already\n", path.c_str());
        return 0;
    }
    // Write beside it and rename, so that an interrupted write leaves the old list.
    const std::string temporary = path + ".tinselgrove-new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << updated;
        // Closing before the check makes a failed flush count as a failed write.
        out.close();
        if (!out) {
            std::fprintf(stderr, "tinselgrove: cannot write %s: %s\n", temporary.c_str(),
                         std::strerror(errno));
            std::remove(temporary.c_str());
            return 1;
        }
    }
    // The temporary file is in the same folder, so the rename replaces the file in one step.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "tinselgrove: cannot replace %s: %s\n", path.c_str(),
                     std::strerror(errno));
        std::remove(temporary.c_str());
        return 1;
    }
    std::printf("tinselgrove: added to XScreenSaver's list in %s%s; choose \"Tinselgrove\" in "
                "xscreensaver-settings\n",
                path.c_str(), exists ? "" : " (made with XScreenSaver's default list)");
    return 0;
}
