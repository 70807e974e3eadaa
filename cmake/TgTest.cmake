# tg_add_test(NAME name SOURCES ... LIBS ... [GL])
# One GoogleTest executable per call, registered with CTest.  Tests marked GL run on the
# shared headless EGL context and carry the "gl" label.
include(GoogleTest)
function(tg_add_test)
  cmake_parse_arguments(T "GL" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tg_testsupport GTest::gtest GTest::gmock)
  if(T_GL)
    target_link_libraries(${T_NAME} PRIVATE tg_testgl)
    set(labels gl)
  else()
    set(labels unit)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE TG_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                               TG_BAKED_DATA_DIR="${CMAKE_BINARY_DIR}/data")
  gtest_discover_tests(${T_NAME} PROPERTIES LABELS "${labels}" DISCOVERY_TIMEOUT 60)
endfunction()
