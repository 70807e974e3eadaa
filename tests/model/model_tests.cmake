tg_add_test(NAME model_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MS3DLoaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AnimationTest.cpp
  LIBS tg_model)
tg_add_test(NAME model_render_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RenderTest.cpp
  LIBS tg_model GL)
tg_add_test(NAME model_package_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PackageTest.cpp
  LIBS tg_packages GL)
# Its own program: the tests' allocation counter replaces the global operator new.
tg_add_test(NAME model_alloc_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrameAllocationTest.cpp
          ${CMAKE_SOURCE_DIR}/tests/world/AllocCounter.cpp
  LIBS tg_model)
target_include_directories(model_alloc_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/world)
