# Carol playback: tune tables, a Standard MIDI File track reader, the MIDI service on FluidSynth
# and the carol step the view runs. FluidSynth stays behind host/MidiService.h, and is opened
# at run time (FluidLibrary) by the soname of the library the headers come with.
pkg_check_modules(TG_FLUIDSYNTH REQUIRED fluidsynth)
find_library(TG_FLUIDSYNTH_LIBRARY fluidsynth HINTS ${TG_FLUIDSYNTH_LIBRARY_DIRS} REQUIRED)
get_filename_component(tg_fluid_real ${TG_FLUIDSYNTH_LIBRARY} REALPATH)
get_filename_component(tg_fluid_real ${tg_fluid_real} NAME)
string(REGEX MATCH "^libfluidsynth\\.so\\.[0-9]+" TG_FLUIDSYNTH_SONAME "${tg_fluid_real}")
if(NOT TG_FLUIDSYNTH_SONAME)
  message(FATAL_ERROR "cannot tell FluidSynth's soname from ${TG_FLUIDSYNTH_LIBRARY}")
endif()

add_library(tg_carols STATIC ${CMAKE_CURRENT_LIST_DIR}/TuneTable.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/TuneSources.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/MidiFile.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/MidiWriter.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/FluidLibrary.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/FluidMidi.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/SoundFontSubset.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/SynthAhead.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/CarolPlayer.cpp)
target_include_directories(tg_carols PRIVATE ${TG_FLUIDSYNTH_INCLUDE_DIRS})
target_compile_definitions(tg_carols PRIVATE TG_FLUIDSYNTH_SONAME="${TG_FLUIDSYNTH_SONAME}")
target_link_libraries(tg_carols PRIVATE tg_sound ${CMAKE_DL_LIBS})
