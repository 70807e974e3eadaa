# MS3D models: skinning frame step, loading and drawing.
if(TARGET tg_model AND TARGET tg_egl)
  add_executable(model_bench ${CMAKE_CURRENT_LIST_DIR}/ModelBench.cpp)
  target_link_libraries(model_bench PRIVATE tg_model tg_packages tg_egl benchmark::benchmark)
  target_compile_definitions(model_bench PRIVATE TG_BAKED_DATA_DIR="${CMAKE_BINARY_DIR}/data")
endif()
