// `tinselgrove --config`: the configuration sheet on its own, over the same preference store
// that the screensaver reads.
#pragma once

#include <string>

class SettingsStore;

// Loads the stored choices (applying the version rule), shows the sheet and runs GTK until it
// ends.  resourceDir: where the carol files are looked for (tunes without a file are shown but
// cannot be chosen); empty = unknown.  Call once, on the main thread, before anything else
// uses GTK.  Returns 0 when the sheet ended (saved or cancelled), 1 when no display can be
// opened, 2 when the sheet cannot be built.
int RunConfigDialog(const std::string& resourceDir);
// The same over a given store (tests, tools).
int RunConfigDialog(SettingsStore& store, const std::string& resourceDir);
