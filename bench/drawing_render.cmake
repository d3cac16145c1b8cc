# A big drawing on scripts/render-drawing's road: a 200,000-face terrain made by ezdxf, opened,
# loaded through the scene-object library and the render host and ray traced; the split and the
# peak memory a face.
if(TARGET ov4_r18 AND TARGET Ov4AcObjects18 AND TARGET render_drawing)
  add_executable(drawing_render_bench ${CMAKE_CURRENT_LIST_DIR}/drawing_render_bench.cpp)
  target_link_libraries(drawing_render_bench PRIVATE acad ov3core Ov4AcObjects18 benchmark::benchmark Threads::Threads)
  target_include_directories(drawing_render_bench PRIVATE ${PROJECT_SOURCE_DIR}/samples)
  ov_build_paths(drawing_render_bench OV_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR}
                 OV_RENDER_HOST $<TARGET_FILE:ov4_r18>)
  # The scene-object library is staged with the core in the installation tree, as for the module.
  set_target_properties(drawing_render_bench PROPERTIES BUILD_RPATH "${CMAKE_BINARY_DIR}/orvista/System")
  # What scripts/render-drawing builds: the render host with its resources, the scene-object
  # library and the drawing module.
  add_dependencies(drawing_render_bench ov4_r18 Ov4AcObjects18 render_drawing)
endif()
