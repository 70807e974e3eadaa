// The -fps display as XScreenSaver's hacks show it: "FPS:" and "Load:" lines in the bottom-left
// corner, in a small bitmap font of its own (no font files needed), light on a dark shadow.
// Call after the scene's Draw with the context current; it counts one frame per call and
// restores the state it changes.
#pragma once

#include <string>

void DrawFrameRate(double now, int width, int height);

// The two lines as drawn: "FPS: 35.0\nLoad: 12.3%".
std::string FrameRateText(double framesPerSecond, double loadPercent);
