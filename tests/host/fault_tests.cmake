# Fault injection: the program run headless over damaged copies of the baked data.  The short
# table runs here; scripts/fault-inject.sh runs the long, random version of the same test.
find_package(PNG REQUIRED)
tg_add_test(NAME host_fault_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/FaultInjectionTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/Process.cpp
            LIBS PNG::PNG)
target_compile_definitions(host_fault_tests PRIVATE
  TG_PROGRAM="$<TARGET_FILE:tinselgrove>"
  TG_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
add_dependencies(host_fault_tests tinselgrove)
if(TARGET tinselgrove-data)
  add_dependencies(host_fault_tests tinselgrove-data)
endif()
