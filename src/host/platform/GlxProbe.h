// Whether an X server offers GLX, for backends that must not see Xlib's names (SDL).
#pragma once

// True when the display (null: $DISPLAY) opens and offers GLX.
bool DisplayNameHasGlx(const char* name);
