# Model and texture packages, their textures built.
add_library(tg_packages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ModelPackage.cpp)
target_link_libraries(tg_packages PUBLIC tg_model tg_texture)
