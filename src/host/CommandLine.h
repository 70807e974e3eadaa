// The tinselgrove command line.  Long options take one or two dashes (XScreenSaver passes
// "-root", "-window-id 0x...", "-fps", "-delay N"); values follow as the next word or after "=".
#pragma once

#include "host/Options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class RunMode {
    FullScreen, // default: one view per display
    Window,     // --window [WxH]
    Preview,    // --preview: a small preview view
    Root,       // --root: $XSCREENSAVER_WINDOW or the root window
    WindowId,   // --window-id ID
    Snapshot,   // --snapshot FILE.png [--at SECONDS], headless
    Frames,     // --frames N --out DIR, headless
    Config,     // --config: the configuration dialog
    Register,   // --register: add the hack to ~/.xscreensaver
    Help,
    Version,
};

struct RunOptions {
    RunMode mode = RunMode::FullScreen;
    int width = 0, height = 0;  // --window WxH or --size WxH; 0 = the mode's default
    unsigned long windowId = 0; // --window-id
    std::string snapshotPath;
    double atSeconds = 10.0;
    int frameCount = 0;
    std::string outDir;
    std::optional<unsigned> seed;
    std::string dataDir; // --data; empty = search
    bool showFps = false;
    std::optional<double> frameDelay; // -delay: seconds of pause after each frame
    std::string display;              // --display NAME for the X modes
    // One-run overrides of stored preferences, in command-line order.
    std::vector<std::pair<const HostOption*, int64_t>> overrides;
};

struct ParseResult {
    bool ok = false;
    std::string error; // when !ok: what was wrong, naming the option
    RunOptions options;
};

ParseResult ParseCommandLine(int argc, const char* const* argv);

// Parses "800x600"; false unless both are in 1..16384.
bool ParseSize(const std::string& text, int& width, int& height);
// Parses an X geometry "WxH", "WxH+X+Y" or "+X+Y"; the size is 0x0 when it gives none.
bool ParseGeometry(const std::string& text, int& width, int& height);
// Parses an X window id in hexadecimal ("0x1a00003") or decimal; false when malformed or 0.
bool ParseWindowId(const std::string& text, unsigned long& id);

// The --help text (options come from the option table).
std::string UsageText();
