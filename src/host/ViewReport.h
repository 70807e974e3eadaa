// For the contact sheet: a scene that runs the real driver and prints on standard output each
// choice of view with its scene time, "view NAME at SECONDS", and when the veil comes up and
// goes, "veil on|off at SECONDS".  main() uses it only when
// TINSELGROVE_VIEW_REPORT is set.
#pragma once

#include "host/ViewScene.h"

#include <memory>

std::unique_ptr<ViewScene> MakeViewReportScene();

// The name of camera view `mode` (0 rider .. 4 street); "unknown" outside that range.
const char* ViewName(int mode);
