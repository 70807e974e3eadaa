// The ways of running the views, one backend per file.  Each takes over the main thread until
// the run ends and returns the process exit status (0 done, 1 failure, said on stderr).
#pragma once

struct HostRun;

// SDL2: full screen on every display (the primary one is the main display), or one window
// (--window, --preview).  Ends on user input, closing the window, SIGTERM or SIGINT.
int RunOnScreens(HostRun& run);

// GLX into an existing X window (--window-id, --root): XScreenSaver's way of running a hack.
// Ends on SIGTERM or SIGINT, or when the window goes away.
int RunInXWindow(HostRun& run);

// EGL with no display: --snapshot and --frames, stepping exactly 1/35 s per frame.
int RunHeadless(HostRun& run);
