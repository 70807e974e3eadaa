tg_add_test(NAME diag_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiagTest.cpp LIBS tg_diag)
