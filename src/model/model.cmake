# MS3D models: loading, skeleton and animation, drawing, and the file writer.
add_library(tg_model STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MS3DLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Skeleton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Animation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawArrays.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MS3DWriter.cpp)
target_link_libraries(tg_model PUBLIC tg_maths tg_assets tg_diag tg_gl)
