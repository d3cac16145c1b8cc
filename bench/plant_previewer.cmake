# ---- The plant previewer: one pass of the standard tree ----
add_executable(ov3_plant_previewer_bench ${CMAKE_CURRENT_LIST_DIR}/plant_previewer_bench.cpp)
target_link_libraries(ov3_plant_previewer_bench PRIVATE ov3core benchmark::benchmark)
target_include_directories(ov3_plant_previewer_bench PRIVATE ${PROJECT_SOURCE_DIR}/ov3/src)
