// Draws the frame rate (from CalcFrameRate) in the top-left corner of the current viewport,
// in plain seven-segment digits so that no font is needed.  Call after the scene's Draw with
// the context current; it counts one frame per call and restores the state it changes.
#pragma once

void DrawFrameRate(double now, int width, int height);
