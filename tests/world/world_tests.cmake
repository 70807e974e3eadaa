# World tests: hand-made boxes and sleighs need no files; packages are written with the
# project's own writers; the long run uses the baker's output when it is there.
add_library(tg_worldtestdata STATIC ${CMAKE_CURRENT_LIST_DIR}/WorldTestData.cpp)
target_link_libraries(tg_worldtestdata PUBLIC tg_world tg_model tg_assets)

tg_add_test(NAME world_flight_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/CollisionTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/FlightTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/SightlinesTest.cpp
            LIBS tg_worldtestdata)

tg_add_test(NAME world_camera_snow_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/CameraTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/SnowTest.cpp
            LIBS tg_worldtestdata GL)

tg_add_test(NAME world_package_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/CityTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/GroundCoverTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/OcclusionGridTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/TrailTest.cpp
            LIBS tg_worldtestdata GL)

tg_add_test(NAME world_container_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorldTest.cpp
            LIBS tg_worldtestdata tg_sound GL)

tg_add_test(NAME world_longrun_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/LongRunTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FilmMeasure.cpp
            LIBS tg_worldtestdata GL)

tg_add_test(NAME world_noalloc_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/NoAllocTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AllocCounter.cpp
            LIBS tg_worldtestdata GL)
