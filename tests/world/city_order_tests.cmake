# The city's drawing order (opaque city, sky, blended pass) gives the plain order's picture.
tg_add_test(NAME world_city_order_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/CityOrderTest.cpp
            LIBS tg_worldtestdata GL)
