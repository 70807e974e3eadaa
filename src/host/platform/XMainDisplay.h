// XScreenSaver runs one copy of a hack per monitor and does not say which monitor; a copy
// finds out by comparing its window with the RandR primary output.  Pure logic here, the X
// queries in XWindowHost.cpp.
#pragma once

#include <optional>
#include <vector>

struct XRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The main display's rectangle: the primary output's, else the first active output's; none
// when RandR reports no active output.
std::optional<XRect> ChooseMainOutput(const std::optional<XRect>& primary,
                                      const std::vector<XRect>& activeOutputs);

// True when the window (root coordinates) holds the centre of the main output, or when there
// is no main output to compare with (one screen, no RandR).
bool WindowIsOnMainDisplay(const XRect& window, const std::optional<XRect>& mainOutput);

// True when the window is smaller, in both directions, than every active output (the whole
// screen when RandR lists none): a settings app's preview pane, not a saver's window.
bool WindowIsPreview(const XRect& window, const std::vector<XRect>& activeOutputs,
                     const XRect& screen);

// Parses $XSCREENSAVER_WINDOW: hexadecimal "0x..." or decimal; 0 when unset or malformed.
unsigned long ParseXScreenSaverWindow(const char* value);
