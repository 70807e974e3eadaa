// The XScreenSaver hack description (tinselgrove.xml) is written at build time from its
// template, with a tune menu of only the carols whose files the data folder has: a tune
// without its file would end the music for the run.
#pragma once

#include <string>

// The menu entries, one "<option .../>" line per installed tune, in table order.
std::string TuneOptions(const std::string& dataDir);

// The template with its "@TUNE_OPTIONS@" line replaced by TuneOptions(dataDir).
std::string FillHackDescription(const std::string& templateText, const std::string& dataDir);

// True when tune `index` (0..57) has its file in dataDir (with or without a final "/").
bool TuneFileInstalled(const std::string& dataDir, int index);
