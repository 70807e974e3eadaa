pkg_check_modules(TG_SNDFILE_TESTS REQUIRED IMPORTED_TARGET sndfile)
tg_add_test(NAME sound_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SoundDecodeTest.cpp
            LIBS tg_sound PkgConfig::TG_SNDFILE_TESTS)
tg_add_test(NAME sound_nodevice_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/SoundNoDeviceTest.cpp
            LIBS tg_sound PkgConfig::TG_SNDFILE_TESTS)
