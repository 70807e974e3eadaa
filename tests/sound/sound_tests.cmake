pkg_check_modules(TG_SNDFILE_TESTS REQUIRED IMPORTED_TARGET sndfile)
tg_add_test(NAME sound_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SoundDecodeTest.cpp
            LIBS tg_sound PkgConfig::TG_SNDFILE_TESTS)
tg_add_test(NAME sound_nodevice_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundNoDeviceTest.cpp
            LIBS tg_sound PkgConfig::TG_SNDFILE_TESTS)
# The whole program heard: a short capture of the effects and the carols while the scene renders
# (scripts/sound-capture.sh starts its own Xvfb and PulseAudio). Alone, so that its stutter check
# sees the program's own load.
add_test(NAME SoundCapture.ShortRunIsHeardWithoutStutterOrClipping
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/sound-capture.sh --short
                 --build ${CMAKE_BINARY_DIR} --out ${CMAKE_BINARY_DIR}/sound-capture)
set_tests_properties(SoundCapture.ShortRunIsHeardWithoutStutterOrClipping
                     PROPERTIES LABELS unit TIMEOUT 300 RUN_SERIAL TRUE)
