# The application icon: pixels and SVG from the one drawing, and the files the tool writes.
find_package(PNG REQUIRED)
tg_add_test(NAME bake_icon_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/IconTest.cpp
                    ${CMAKE_SOURCE_DIR}/tools/bake/icon/IconArt.cpp
                    ${CMAKE_SOURCE_DIR}/tools/bake/icon/IconRender.cpp
            LIBS PNG::PNG)
target_include_directories(bake_icon_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/bake
                                                   ${CMAKE_SOURCE_DIR}/tests/host)
target_sources(bake_icon_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/host/Process.cpp)
target_compile_definitions(bake_icon_tests PRIVATE TG_ICON_TOOL="$<TARGET_FILE:tinselgrove-icons>")
add_dependencies(bake_icon_tests tinselgrove-icons)
