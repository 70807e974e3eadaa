// FluidSynth, opened the first time a carol is to play rather than with the program: a run
// without carols (the screensaver's default) never maps the synthesiser and the dozen
// libraries it brings, and starts that much sooner and smaller.
#pragma once

#include <fluidsynth.h>

#include <string>

// The FluidSynth functions the carols use, each as a pointer of the library's own type.
#define TG_FLUID_FUNCTIONS(X)                                                                      \
    X(new_fluid_settings)                                                                          \
    X(delete_fluid_settings)                                                                       \
    X(fluid_settings_setnum)                                                                       \
    X(fluid_settings_setint)                                                                       \
    X(fluid_settings_setstr)                                                                       \
    X(fluid_set_log_function)                                                                      \
    X(new_fluid_synth)                                                                             \
    X(delete_fluid_synth)                                                                          \
    X(fluid_synth_sfload)                                                                          \
    X(fluid_synth_process)                                                                         \
    X(fluid_synth_write_float)                                                                     \
    X(fluid_synth_all_sounds_off)                                                                  \
    X(fluid_synth_count_midi_channels)                                                             \
    X(fluid_synth_cc)                                                                              \
    X(fluid_synth_program_select)                                                                  \
    X(fluid_synth_unset_program)                                                                   \
    X(fluid_synth_get_channel_preset)                                                              \
    X(fluid_synth_get_program)                                                                     \
    X(new_fluid_audio_driver2)                                                                     \
    X(delete_fluid_audio_driver)                                                                   \
    X(new_fluid_player)                                                                            \
    X(delete_fluid_player)                                                                         \
    X(fluid_player_add_mem)                                                                        \
    X(fluid_player_play)                                                                           \
    X(fluid_player_stop)                                                                           \
    X(fluid_player_get_status)                                                                     \
    X(fluid_player_get_current_tick)                                                               \
    X(fluid_player_get_bpm)                                                                        \
    X(new_fluid_defsfloader)                                                                       \
    X(fluid_sfloader_set_callbacks)                                                                \
    X(fluid_synth_add_sfloader)

struct FluidLibrary {
#define TG_FLUID_POINTER(name) decltype(&::name) name = nullptr;
    TG_FLUID_FUNCTIONS(TG_FLUID_POINTER)
#undef TG_FLUID_POINTER
};

// Opens the library once (thread-safe) and keeps it for the life of the process. Null when it
// cannot be opened or lacks a function; *error then says which, naming the package.
const FluidLibrary* Fluid(std::string* error = nullptr);
