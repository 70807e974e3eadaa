# The tinselgrove program itself: headless runs, and (under Xvfb) windows and XScreenSaver.
find_package(PNG REQUIRED)
tg_add_test(NAME host_program_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramTest.cpp ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
            LIBS tg_host PNG::PNG)
target_compile_definitions(host_program_tests PRIVATE
  TG_PROGRAM="$<TARGET_FILE:tinselgrove>"
  TG_HOST_XML_PATH="${CMAKE_BINARY_DIR}/xscreensaver/tinselgrove.xml")
add_dependencies(host_program_tests tinselgrove tinselgrove-hack-description)
if(TARGET tinselgrove-data)
  add_dependencies(host_program_tests tinselgrove-data)
endif()
target_compile_definitions(host_program_tests PRIVATE
  TG_CMAKE_COMMAND="${CMAKE_COMMAND}" TG_BINARY_DIR="${CMAKE_BINARY_DIR}")
