add_library(tg_misc STATIC ${CMAKE_CURRENT_LIST_DIR}/Misc.cpp)
target_link_libraries(tg_misc PUBLIC tg_maths tg_gl)
