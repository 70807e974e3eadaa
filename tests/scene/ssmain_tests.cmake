# Frame clock, scene clock and path rules: no OpenGL needed.
tg_add_test(NAME frameclock_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameClockTest.cpp LIBS tg_scene)

# The scene driver and its layers on the headless context, against packages made with the
# writers (the world's test writers make the city and the sleigh).
tg_add_test(NAME ssmain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SSMainTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OverlayTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/QuadsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScenePackage.cpp
          ${CMAKE_SOURCE_DIR}/tests/world/WorldTestData.cpp
  LIBS tg_scene tg_packages tg_model tg_assets GL)
target_include_directories(ssmain_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/world)
