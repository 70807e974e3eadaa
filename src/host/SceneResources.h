// Names the resource that kept the scene from setting up, for the one line the view writes on
// standard error.  Never fails; call it with the scene's OpenGL context current, as it decodes
// the packages again (their alerts held back) to find the damaged one.
#pragma once

#include "world/Settings.h"

#include <string>
#include <vector>

// The files the scene loads at set-up for these settings, in the order it loads them.
std::vector<std::string> SceneResourceFiles(const SETTINGS& settings, bool preview);

// "\"c.qpk\" was not found in /dir/", else the first archive whose header, directory or lumps
// are broken, else the first whose model or images do not decode, else which files were
// checked.
std::string DescribeSetupFailure(const std::string& dir, const SETTINGS& settings, bool preview);
