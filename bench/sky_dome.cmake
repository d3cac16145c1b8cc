# ---- The sky dome: the largest dome stored again and again ----
add_executable(ov4ui_sky_dome_bench ${CMAKE_CURRENT_LIST_DIR}/sky_dome_bench.cpp)
target_link_libraries(ov4ui_sky_dome_bench PRIVATE ov4ui_bases Ov4AcObjects18 benchmark::benchmark)
