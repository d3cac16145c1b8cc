# ---- Object toolkit: a 100,000-triangle mesh through the toolkit's mesh under both render methods ----
if(TARGET ov3objects)
  add_executable(ov3objects_mesh_bench ${CMAKE_CURRENT_SOURCE_DIR}/toolkit_mesh_bench.cpp)
  target_link_libraries(ov3objects_mesh_bench PRIVATE ov3objects benchmark::benchmark Threads::Threads)
endif()
