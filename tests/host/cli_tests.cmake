tg_add_test(NAME host_cli_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
            LIBS tg_host)
tg_add_test(NAME host_xscreensaver_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/XScreenSaverTest.cpp
            LIBS tg_host_platform tg_carols tg_soundnotes)
add_dependencies(host_xscreensaver_tests tinselgrove-hack-description)
target_compile_definitions(host_xscreensaver_tests PRIVATE
  TG_HOST_XML_PATH="${CMAKE_BINARY_DIR}/xscreensaver/tinselgrove.xml")

# The hack description (as the build writes it) must be well-formed XML for
# xscreensaver-settings to read it.
find_program(TG_XMLLINT xmllint)
if(TG_XMLLINT)
  add_test(NAME HackDescription.IsWellFormedXml
           COMMAND ${TG_XMLLINT} --noout ${CMAKE_BINARY_DIR}/xscreensaver/tinselgrove.xml)
  set_tests_properties(HackDescription.IsWellFormedXml PROPERTIES LABELS unit)
endif()
tg_add_test(NAME host_datadir_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/DataDirTest.cpp LIBS tg_host)
