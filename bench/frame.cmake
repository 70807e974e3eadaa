# A whole frame rendered headless (EGL pbuffer on llvmpipe) through the program's own view.
if(TARGET tg_host AND TARGET tg_egl)
  add_executable(frame_bench
    ${CMAKE_CURRENT_LIST_DIR}/FrameBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/world/AllocCounter.cpp)
  target_include_directories(frame_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/world)
  target_link_libraries(frame_bench PRIVATE tg_host tg_egl benchmark::benchmark)
  target_compile_definitions(frame_bench PRIVATE TG_BAKED_DATA_DIR="${CMAKE_BINARY_DIR}/data")
endif()
