# Model and texture packages, and JPEG textures (libjpeg-turbo).
find_package(JPEG REQUIRED)
add_library(tg_packages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ModelPackage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JPGLoader.cpp)
target_link_libraries(tg_packages PUBLIC tg_model tg_assets JPEG::JPEG)
