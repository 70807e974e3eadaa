add_library(tg_diag STATIC ${CMAKE_CURRENT_LIST_DIR}/Diag.cpp)
target_link_libraries(tg_diag PUBLIC tg_maths)
