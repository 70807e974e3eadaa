add_library(tg_assets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ResFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TGALoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TGAWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteBytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JPGLoader.cpp)
# Decoding needs no OpenGL (libjpeg-turbo for JPEG); only building textures does.
find_package(JPEG REQUIRED)
target_link_libraries(tg_assets PUBLIC tg_diag JPEG::JPEG)
add_library(tg_texture STATIC ${CMAKE_CURRENT_LIST_DIR}/TextureBuild.cpp)
target_link_libraries(tg_texture PUBLIC tg_assets tg_gl)
