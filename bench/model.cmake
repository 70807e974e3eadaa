# MS3D models: skinning frame step, loading and drawing.
if(TARGET tg_model AND TARGET tg_egl)
  add_executable(model_bench ${CMAKE_CURRENT_LIST_DIR}/ModelBench.cpp)
  target_link_libraries(model_bench PRIVATE tg_model tg_egl benchmark::benchmark)
endif()
