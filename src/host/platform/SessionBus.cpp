/*
 * Finds out whether the session already has a D-Bus bus and, when it has none, turns libdbus
 * autolaunch off before SDL starts.
 */
#include "host/platform/SessionBus.h"

#include <cstdlib>
#include <sys/stat.h>

bool SessionBusExists(const char* address, const char* runtimeDir) {
    if (address && *address)
        return true;
    if (!runtimeDir || !*runtimeDir)
        return false;
    const std::string socket = std::string(runtimeDir) + "/bus";
    struct stat st {};
    // A file named bus that is not a socket does not count as a bus.
    return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void KeepSessionBusFromAutolaunching() {
    if (!SessionBusExists(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")))
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
