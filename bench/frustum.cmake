# Camera rays with and without the screen frustum, and the frustum's build.
add_executable(ov3_frustum_bench ${CMAKE_CURRENT_LIST_DIR}/frustum_bench.cpp)
target_link_libraries(ov3_frustum_bench PRIVATE ov3core benchmark::benchmark Threads::Threads)
target_include_directories(ov3_frustum_bench PRIVATE ${PROJECT_SOURCE_DIR}/ov3/tests)
