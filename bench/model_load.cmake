# Model loading's geometry pass: a drawing of 100,000 3D faces (a tenth inside inserts) into core
# triangles.
if(TARGET ov4acad_parts)
  add_executable(model_load_bench ${CMAKE_CURRENT_LIST_DIR}/model_load_bench.cpp)
  target_link_libraries(model_load_bench PRIVATE ov4acad_parts benchmark::benchmark Threads::Threads)
endif()
