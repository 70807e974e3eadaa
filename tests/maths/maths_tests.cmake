tg_add_test(NAME maths_nifty_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/NiftyMathsTest.cpp
            LIBS tg_maths)
tg_add_test(NAME maths_frustum_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/FrustumTest.cpp
            LIBS tg_frustum GL)
tg_add_test(NAME maths_misc_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/MiscTest.cpp
            LIBS tg_misc GL)
