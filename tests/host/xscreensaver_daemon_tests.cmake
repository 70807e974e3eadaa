# The installed hack under the real XScreenSaver daemon, on Xvfb with a window manager.
find_package(X11 REQUIRED)
find_package(PNG REQUIRED)
tg_add_test(NAME host_xscreensaver_daemon_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/XScreenSaverDaemonTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
            LIBS PNG::PNG X11::X11)
target_compile_definitions(host_xscreensaver_daemon_tests PRIVATE
  TG_CMAKE_COMMAND="${CMAKE_COMMAND}" TG_BINARY_DIR="${CMAKE_BINARY_DIR}"
  TG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(host_xscreensaver_daemon_tests tinselgrove tinselgrove-hack-description)
if(TARGET tinselgrove-data)
  add_dependencies(host_xscreensaver_daemon_tests tinselgrove-data)
endif()
