# Carol playback: tune tables, a Standard MIDI File track reader, the MIDI service on FluidSynth
# and the carol step the view runs. FluidSynth stays behind host/MidiService.h.
pkg_check_modules(TG_FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)

add_library(tg_carols STATIC ${CMAKE_CURRENT_LIST_DIR}/TuneTable.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/TuneSources.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/MidiFile.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/MidiWriter.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/FluidMidi.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/SynthAhead.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/CarolPlayer.cpp)
target_link_libraries(tg_carols PRIVATE PkgConfig::TG_FLUIDSYNTH tg_sound)
