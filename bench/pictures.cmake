# ---- Pictures and sequences: Radiance files of a 4K rendering, AVI frames appended ----
add_executable(ov3_pictures_bench ${CMAKE_CURRENT_LIST_DIR}/pictures_bench.cpp)
target_link_libraries(ov3_pictures_bench PRIVATE ov3core benchmark::benchmark Threads::Threads)
