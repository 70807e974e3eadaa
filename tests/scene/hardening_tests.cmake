# Long-run and leak checks of the whole scene over the baked data.
# The soak runs briefly here; scripts/soak.sh sets TG_SOAK_SECONDS for the two-hour runs.
tg_add_test(NAME scene_soak_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoakTest.cpp
  LIBS tg_scene tg_world GL)
# Set-up and clean-up with the program's own allocations tracked (it replaces operator new).
tg_add_test(NAME scene_cleanup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CleanupLeakTest.cpp
  LIBS tg_scene tg_world ${CMAKE_DL_LIBS} GL)
if(TARGET tinselgrove-data)
  add_dependencies(scene_soak_tests tinselgrove-data)
  add_dependencies(scene_cleanup_tests tinselgrove-data)
endif()
