// The carol step of the content baker: every "*.abc" melody in a folder becomes the Standard
// MIDI Files its "%%tg-version" lines ask for, and every "*.medley" file strings several of
// those melodies together into one file.
#pragma once

#include "CarolArranger.h"

#include <string>
#include <vector>

namespace carols {

constexpr double kMinCarolSeconds = 30.0;
constexpr double kMaxCarolSeconds = 300.0;

// Reads and arranges every tune under sourceDir (sorted by name). False with a message naming
// the file when one cannot be read, parsed or arranged, lasts under 30 s or over 5 min, or two
// versions name the same file.
bool BuildCarols(const std::string& sourceDir, std::vector<CarolFile>& files, std::string& error);

// Builds the carols and writes them into outDir (which must exist). False with a message.
bool BakeCarols(const std::string& sourceDir, const std::string& outDir, std::string& error);

} // namespace carols
