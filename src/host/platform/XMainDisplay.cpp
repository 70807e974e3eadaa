/*
 * Geometry rules that pick the main RandR output and decide whether an XScreenSaver window sits on
 * the main display or is a preview pane.
 */
#include "host/platform/XMainDisplay.h"

#include "host/CommandLine.h"

std::optional<XRect> ChooseMainOutput(const std::optional<XRect>& primary,
                                      const std::vector<XRect>& activeOutputs) {
    // A primary output with zero width or height falls back to the first active output.
    if (primary && primary->width > 0 && primary->height > 0)
        return primary;
    if (!activeOutputs.empty())
        return activeOutputs.front();
    return std::nullopt;
}

bool WindowIsOnMainDisplay(const XRect& window, const std::optional<XRect>& mainOutput) {
    if (!mainOutput)
        return true;
    // Example: an output at 1920,0 sized 1920x1080 has its centre at 2880,540, which a window at
    // 1920,0 of that size holds. The window-side sums are done in long.
    const long cx = mainOutput->x + mainOutput->width / 2;
    const long cy = mainOutput->y + mainOutput->height / 2;
    return cx >= window.x && cx < static_cast<long>(window.x) + window.width && cy >= window.y &&
           cy < static_cast<long>(window.y) + window.height;
}

bool WindowIsPreview(const XRect& window, const std::vector<XRect>& activeOutputs,
                     const XRect& screen) {
    const std::vector<XRect> outputs =
        activeOutputs.empty() ? std::vector<XRect>{screen} : activeOutputs;
    for (const XRect& o : outputs)
        if (window.width >= o.width || window.height >= o.height)
            return false;
    return true;
}

unsigned long ParseXScreenSaverWindow(const char* value) {
    unsigned long id = 0;
    if (!value || !ParseWindowId(value, id))
        return 0;
    return id;
}
