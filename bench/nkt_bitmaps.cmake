# ---- NKT library: the bitmap class's own scaler on a large picture ----
add_executable(nkt_scaler_bench ${CMAKE_CURRENT_LIST_DIR}/nkt_scaler_bench.cpp)
target_link_libraries(nkt_scaler_bench PRIVATE nkt benchmark::benchmark)
