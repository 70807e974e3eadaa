add_library(tg_maths STATIC ${CMAKE_CURRENT_LIST_DIR}/NiftyMaths.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/Frustum.cpp)
# The angle extraction wraps with the shared clamp helper; the frustum reads GL state.
target_link_libraries(tg_maths PUBLIC tg_misc tg_gl)
