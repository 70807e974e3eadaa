add_library(tg_assets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ResFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TGALoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TGAWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteBytes.cpp)
target_link_libraries(tg_assets PUBLIC tg_diag tg_gl)
