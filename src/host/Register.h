// tinselgrove --register: puts the hack into XScreenSaver's program list, ~/.xscreensaver.
// On an account that has no such file yet it is made with XScreenSaver's own default list
// (from its app-defaults file) plus this hack, so that nothing else in the list is lost.
#pragma once

#include <string>

// The program-list entry for this hack, as XScreenSaver writes entries.
constexpr const char* kHackEntry = "  GL:\t\t\t\ttinselgrove --root\t\t\t    \\n\\";

// The text of ~/.xscreensaver with the hack listed.  `current` is the file's text (empty when
// `exists` is false); `systemList` is the "*programs:" resource of XScreenSaver's app-defaults
// file, its name included (empty when unknown).  Returns `current` unchanged when the hack is
// listed already.
std::string AddHackToProgramList(const std::string& current, bool exists,
                                 const std::string& systemList);

// The "*programs:" resource with its continuation lines, cut out of an app-defaults file's
// text; empty when there is none.
std::string ProgramsResource(const std::string& appDefaults);

// Does the whole job for $HOME and the installed app-defaults; says what it did on standard
// output and returns the exit status (1 when the file cannot be read or written).
int RegisterWithXScreenSaver();
