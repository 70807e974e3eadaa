tg_add_test(NAME carol_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/MidiFileTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/CarolStepTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/FluidMidiTest.cpp
            LIBS tg_carols)
