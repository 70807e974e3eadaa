tg_add_test(NAME host_cli_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
            LIBS tg_host)
tg_add_test(NAME host_xscreensaver_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/XScreenSaverTest.cpp
            LIBS tg_host_platform tg_carols)
target_compile_definitions(host_xscreensaver_tests PRIVATE
  TG_HOST_XML_PATH="${CMAKE_SOURCE_DIR}/src/host/xscreensaver/tinselgrove.xml")
