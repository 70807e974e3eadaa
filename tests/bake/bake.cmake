# Checks of the baked resource directory (the content baker's output in build/data).
pkg_check_modules(TG_BAKE_SNDFILE REQUIRED IMPORTED_TARGET sndfile)

tg_add_test(NAME bake_model_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/BakedModelsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BakedImagesTest.cpp
            LIBS tg_packages tg_model tg_assets GL)
tg_add_test(NAME bake_file_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/BakedSoundsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/BakedDirectoryTest.cpp
            LIBS PkgConfig::TG_BAKE_SNDFILE)
# Building the tests bakes the data they read.
if(TARGET tinselgrove-data)
  add_dependencies(bake_model_tests tinselgrove-data)
  add_dependencies(bake_file_tests tinselgrove-data)
endif()

# The baker as a program (runs it into temporary folders).
tg_add_test(NAME bake_program_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/BakerProgramTest.cpp)
if(TARGET tinselgrove-bake)
  add_dependencies(bake_program_tests tinselgrove-bake)
  target_compile_definitions(bake_program_tests PRIVATE
    TG_BAKER_PATH="$<TARGET_FILE:tinselgrove-bake>" TG_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content")
endif()
