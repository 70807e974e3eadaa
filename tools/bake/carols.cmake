# The carol step of the baker lives in carols/ (melodies to MIDI files).
include(${CMAKE_CURRENT_LIST_DIR}/carols/carols.cmake)
target_sources(tinselgrove-bake PRIVATE ${CMAKE_CURRENT_LIST_DIR}/carols/CarolStep.cpp)
target_include_directories(tinselgrove-bake PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tinselgrove-bake PRIVATE tg_carolbake)
