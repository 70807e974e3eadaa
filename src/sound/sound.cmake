# Positional sound effects on OpenAL Soft; sound files decoded with libsndfile.
# Only the VECTOR3D type is taken from maths (header), so nothing of tg_maths is linked.
pkg_check_modules(TG_OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(TG_SNDFILE REQUIRED IMPORTED_TARGET sndfile)

add_library(tg_sound STATIC ${CMAKE_CURRENT_LIST_DIR}/Sound.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/SoundDecode.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/ServerLatency.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/SoundProbe.cpp)
target_link_libraries(tg_sound PUBLIC PkgConfig::TG_OPENAL PRIVATE PkgConfig::TG_SNDFILE)
