# The configuration sheet on real GTK widgets; the test starts its own Xvfb server, so it runs
# the same with or without a desktop.
tg_add_test(NAME config_sheet_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/config/ConfigSheetTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/config/XvfbDisplay.cpp
            LIBS tg_config tg_settings tg_carols)
target_include_directories(config_sheet_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/config)
