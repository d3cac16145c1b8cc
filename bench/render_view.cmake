# ---- The render view: the finished image's dithered copy into the raytrace window's bitmap ----
add_executable(ov4ui_render_view_bench ${CMAKE_CURRENT_LIST_DIR}/render_view_bench.cpp)
target_link_libraries(ov4ui_render_view_bench PRIVATE ov4ui_bases Ov4AcObjects18 benchmark::benchmark)
