tg_add_test(NAME assets_resfile_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResFileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ResWriterTest.cpp
  LIBS tg_assets)
tg_add_test(NAME assets_tga_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TGALoaderTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TGAWriterTest.cpp
  LIBS tg_assets)
tg_add_test(NAME assets_texture_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TextureTest.cpp
  LIBS tg_texture GL)
# Decoding alone: linked with the assets library and no OpenGL, and checked for it.
tg_add_test(NAME assets_decode_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DecodeWithoutGLTest.cpp
  LIBS tg_assets)
target_link_options(assets_decode_tests PRIVATE -Wl,--no-as-needed)
add_test(NAME assets_decoding_links_no_opengl
  COMMAND sh -c "readelf -d \"$1\" | grep NEEDED && ! readelf -d \"$1\" | grep -E 'lib(GL|OpenGL|EGL|GLX|GLU)[.]'"
          sh $<TARGET_FILE:assets_decode_tests>)
set_tests_properties(assets_decoding_links_no_opengl PROPERTIES LABELS unit)
