tg_add_test(NAME host_view_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ViewTest.cpp LIBS tg_host GL)
