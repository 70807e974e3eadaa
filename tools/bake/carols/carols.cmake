# The carol step of the content baker: ABC melodies in content/carols become MIDI files.
# tg_carolbake is linked into the baker; tinselgrove-bake-carols runs the step on its own and
# renders a carol to WAV for listening.
add_library(tg_carolbake STATIC ${CMAKE_CURRENT_LIST_DIR}/AbcReader.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/CarolArranger.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/BakeCarols.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/Loudness.cpp)
target_include_directories(tg_carolbake PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tg_carolbake PUBLIC tg_carols)

if(NOT TARGET PkgConfig::TG_SNDFILE_CAROLS)
  pkg_check_modules(TG_SNDFILE_CAROLS REQUIRED IMPORTED_TARGET sndfile)
endif()
add_executable(tinselgrove-bake-carols ${CMAKE_CURRENT_LIST_DIR}/CarolTool.cpp)
target_link_libraries(tinselgrove-bake-carols PRIVATE tg_carolbake PkgConfig::TG_SNDFILE_CAROLS)
