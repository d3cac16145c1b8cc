# ---- Libraries and textures: material library records and texture loading ----
add_executable(ov3_libraries_bench ${CMAKE_CURRENT_LIST_DIR}/libraries_bench.cpp)
target_link_libraries(ov3_libraries_bench PRIVATE ov3core benchmark::benchmark Threads::Threads)
target_include_directories(ov3_libraries_bench PRIVATE ${PROJECT_SOURCE_DIR}/ov3/tests)
