# The program on the front-ends a user installs it for, each run for real by a shell test in
# frontends/: the installed layout, mate-screensaver, xsecurelock, Wayland (weston), and two
# monitors on Xorg's dummy driver.  tg-xgrab reads the screen back for them.
find_package(X11 REQUIRED)
add_executable(tg-xgrab ${CMAKE_CURRENT_LIST_DIR}/frontends/XGrab.cpp)
target_link_libraries(tg-xgrab PRIVATE tg_host X11::X11)
