tg_add_test(NAME assets_resfile_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResFileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ResWriterTest.cpp
  LIBS tg_assets)
tg_add_test(NAME assets_tga_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TGALoaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TGAWriterTest.cpp
  LIBS tg_assets)
tg_add_test(NAME assets_texture_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextureTest.cpp
  LIBS tg_assets GL)
