tg_add_test(NAME settings_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsStoreTest.cpp LIBS tg_settings)
