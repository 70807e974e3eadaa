# The program's start-up probe (TINSELGROVE_STARTUP_REPORT), which scripts/bench.sh reads.
find_package(PNG REQUIRED)
if(TARGET tinselgrove)
  tg_add_test(NAME host_startup_probe_tests
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupProbeTest.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
              LIBS tg_host PNG::PNG)
  target_compile_definitions(host_startup_probe_tests PRIVATE
    TG_PROGRAM="$<TARGET_FILE:tinselgrove>")
  add_dependencies(host_startup_probe_tests tinselgrove)
endif()
