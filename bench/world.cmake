# The world's frame step and the snowfall.  Uses the baker's output when it is there, else a
# grid city written by the world tests' writers.
if(TARGET tg_worldtestdata)
  add_executable(world_bench
    ${CMAKE_CURRENT_LIST_DIR}/WorldBench.cpp
    ${CMAKE_SOURCE_DIR}/tests/world/AllocCounter.cpp)
  target_include_directories(world_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/world)
  target_link_libraries(world_bench PRIVATE tg_worldtestdata tg_egl benchmark::benchmark)
  target_compile_definitions(world_bench PRIVATE TG_BAKED_DATA_DIR="${CMAKE_BINARY_DIR}/data")
endif()
