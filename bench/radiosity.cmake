# ---- Radiosity: patches shot a second and per-thread CPU on 1 to 8 workers, the solution file on
# 1, 2 and 8 workers, the reference room to 1% ----
add_executable(ov3_radiosity_bench ${CMAKE_CURRENT_SOURCE_DIR}/radiosity_bench.cpp)
target_link_libraries(ov3_radiosity_bench PRIVATE ov3core benchmark::benchmark Threads::Threads)
target_include_directories(ov3_radiosity_bench PRIVATE ${PROJECT_SOURCE_DIR}/ov3/tests)
