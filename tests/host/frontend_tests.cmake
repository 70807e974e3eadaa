# The program on the front-ends a user installs it for, each run for real by a shell test in
# frontends/: the installed layout, mate-screensaver, xsecurelock, Wayland (weston), and two
# monitors on Xorg's dummy driver.  tg-xgrab reads the screen back for them.
find_package(X11 REQUIRED)
add_executable(tg-xgrab ${CMAKE_CURRENT_LIST_DIR}/frontends/XGrab.cpp)
target_link_libraries(tg-xgrab PRIVATE tg_host X11::X11)

add_test(NAME frontend_wayland
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/frontends/wayland.sh $<TARGET_FILE:tinselgrove>
                 $<TARGET_FILE:tg-xgrab> ${CMAKE_BINARY_DIR}/data)
set_tests_properties(frontend_wayland PROPERTIES LABELS frontend TIMEOUT 180)

tg_add_test(NAME host_wayland_seat_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/WaylandSeatTest.cpp
            LIBS tg_host_platform)
tg_add_test(NAME host_session_bus_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionBusTest.cpp
            LIBS tg_host_platform)

add_test(NAME frontend_two_monitors
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/frontends/two-monitors.sh
                 $<TARGET_FILE:tinselgrove> $<TARGET_FILE:tg-xgrab> ${CMAKE_BINARY_DIR}/data)
set_tests_properties(frontend_two_monitors PROPERTIES LABELS frontend TIMEOUT 240)

add_test(NAME frontend_desktop_files
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/frontends/desktop-files.sh ${CMAKE_COMMAND}
                 ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(frontend_desktop_files PROPERTIES LABELS frontend TIMEOUT 120)
