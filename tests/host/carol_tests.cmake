tg_add_test(NAME carol_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/MidiFileTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/CarolStepTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/FluidMidiTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/SynthAheadTest.cpp
            LIBS tg_carols)

# The carol baker's reader and arranger, and the shipped collection (needs the baker's library).
if(TARGET tg_carolbake)
  tg_add_test(NAME carol_bake_tests
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/AbcReaderTest.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/CarolContentTest.cpp
              LIBS tg_carolbake tg_carols)
  target_compile_definitions(carol_bake_tests PRIVATE
                             TG_CAROL_SOURCE_DIR="${CMAKE_SOURCE_DIR}/content/carols")
endif()
