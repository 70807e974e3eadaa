# Under Xvfb, started by the test itself.
find_package(X11 REQUIRED)
tg_add_test(NAME host_x11_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/X11Test.cpp ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
            LIBS PNG::PNG X11::X11 X11::Xtst X11::Xrandr)
target_compile_definitions(host_x11_tests PRIVATE TG_PROGRAM="$<TARGET_FILE:tinselgrove>")
add_dependencies(host_x11_tests tinselgrove)
