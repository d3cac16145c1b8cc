# Whole cadhost runs, alternating in one program: the product's road (the loader alone, the typed
# render command, the plug-in's automatic save) against the direct trace of the same view
# (RENDERDRAWING: the render host's model load, the core's trace and writer), on the shipped drawing
# and a generated terrain of 100,000 faces, 1920 x 1080, quality 3, every processor.
if(TARGET ov4_2010loader AND TARGET render_drawing AND TARGET render_options AND TARGET cadhost)
  add_executable(loader_road_bench ${CMAKE_CURRENT_LIST_DIR}/loader_road_bench.cpp)
  target_link_libraries(loader_road_bench PRIVATE benchmark::benchmark Threads::Threads)
  ov_build_paths(loader_road_bench OV_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR}
                 OV_SOURCE_DIR ${PROJECT_SOURCE_DIR} OV_BUILD_DIR ${CMAKE_BINARY_DIR})
  add_dependencies(loader_road_bench cadhost ov4_loader_install render_drawing render_options registry_writer)
endif()
