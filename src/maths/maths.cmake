add_library(tg_maths STATIC ${CMAKE_CURRENT_LIST_DIR}/NiftyMaths.cpp)
# The lowest layer: nothing of the project, and no OpenGL.
# The frustum reads GL state, so it is a library of its own.
add_library(tg_frustum STATIC ${CMAKE_CURRENT_LIST_DIR}/Frustum.cpp)
target_link_libraries(tg_frustum PUBLIC tg_maths tg_gl)
