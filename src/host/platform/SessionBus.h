// SDL's video start-up connects to the D-Bus session bus (input methods, screen-saver
// inhibition: nothing a screensaver needs).  With no bus in the session, libdbus would
// autolaunch one (dbus-launch and a dbus-daemon), which slows every start and outlives the run.
#pragma once

#include <string>

// True when the session already has a bus to connect to: `address` (DBUS_SESSION_BUS_ADDRESS)
// is not empty, or `runtimeDir` (XDG_RUNTIME_DIR) holds the user bus socket "bus".
bool SessionBusExists(const char* address, const char* runtimeDir);

// Before SDL_Init: where no bus exists, gives this process an address that libdbus refuses at
// once ("disabled:"), so that nothing is launched.  A session with a bus is left alone.
void KeepSessionBusFromAutolaunching();
