# The world: city, sleigh, camera, snowfall and the world container.
add_library(tg_world STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MainClass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/City.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CityBlocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CornerBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GroundCover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OcclusionGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneryChunks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sleigh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleighAvoid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SleighDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sightlines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Snow.cpp)
target_link_libraries(tg_world PUBLIC tg_packages tg_model tg_sound tg_misc tg_maths tg_frustum tg_gl)
