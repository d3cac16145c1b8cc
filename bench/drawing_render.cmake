# A big drawing on scripts/render-drawing's road: a 200,000-face terrain made by ezdxf, opened,
# loaded through the render host and ray traced; the split and the peak memory a face.
if(TARGET ov4_r18 AND TARGET render_drawing)
  add_executable(drawing_render_bench ${CMAKE_CURRENT_LIST_DIR}/drawing_render_bench.cpp)
  target_link_libraries(drawing_render_bench PRIVATE acad ov3core benchmark::benchmark Threads::Threads)
  target_include_directories(drawing_render_bench PRIVATE ${PROJECT_SOURCE_DIR}/samples)
  target_compile_definitions(drawing_render_bench PRIVATE OV_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}"
                             OV_RENDER_HOST="$<TARGET_FILE:ov4_r18>")
  # What scripts/render-drawing builds: the render host with its resources and the drawing module.
  add_dependencies(drawing_render_bench ov4_r18 render_drawing)
endif()
