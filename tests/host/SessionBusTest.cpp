// When the host leaves the session bus alone and when it keeps SDL from autolaunching one.
#include "host/platform/SessionBus.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using tgtest::TempDir;

// A runtime folder holding a listening socket "bus", as the user bus leaves it.
void BindBusSocket(const TempDir& dir) {
    // A Unix stream socket bound to "bus" inside the given folder.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = dir.File("bus");
    // The path plus its terminating zero must fit in sun_path, or the copy below would overrun it.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd); // the socket file stays
}

// A non-empty address always counts as a bus, even one pointing nowhere; an empty or missing
// address falls back to looking for a socket named "bus" in the runtime folder, and a plain file
// there does not count.
TEST(SessionBus, AnAddressOrTheUserBusSocketIsABus) {
    TempDir withSocket, withFile, empty;
    BindBusSocket(withSocket);
    withFile.Write("bus", std::string("not a socket"));
    struct Case {
        const char* address;
        const char* runtimeDir;
        bool exists;
    };
    // The c_str pointers stay valid because the TempDirs outlive the table.
    const Case cases[] = {
        {"unix:path=/run/user/1000/bus", nullptr, true},
        {"unix:path=/nowhere", empty.path().c_str(), true}, // an address is never second-guessed
        {nullptr, withSocket.path().c_str(), true},
        {"", withSocket.path().c_str(), true},
        {nullptr, withFile.path().c_str(), false},
        {nullptr, empty.path().c_str(), false},
        {"", "", false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionBusExists(c.address, c.runtimeDir), c.exists)
            << (c.address ? c.address : "(unset)") << " / "
            << (c.runtimeDir ? c.runtimeDir : "(unset)");
}

TEST(SessionBus, OnlyASessionWithoutABusGetsTheDisabledAddress) {
    TempDir withSocket, empty;
    BindBusSocket(withSocket);
    // These calls change the test process's own environment, and each step depends on the value
    // the previous one left.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", withSocket.path().c_str(), 1);
    KeepSessionBusFromAutolaunching();
    // A bus socket was found, so the address stays unset.
    EXPECT_EQ(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);

    setenv("XDG_RUNTIME_DIR", empty.path().c_str(), 1);
    KeepSessionBusFromAutolaunching();
    // With no socket the address is set to "disabled:".
    ASSERT_NE(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
}

} // namespace
