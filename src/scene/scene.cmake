# The scene driver: SSMAIN, its frame clock and the overlay and intro layers.
add_library(tg_scene STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SSMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quads.cpp)
target_link_libraries(tg_scene PUBLIC
  tg_world tg_packages tg_misc tg_assets tg_gl)
