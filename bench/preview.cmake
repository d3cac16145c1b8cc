# ---- Material previews: a whole pass, and how long an edit waits while a pass runs ----
add_executable(ov3_preview_bench ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp)
target_link_libraries(ov3_preview_bench PRIVATE ov3core benchmark::benchmark Threads::Threads)
target_include_directories(ov3_preview_bench PRIVATE ${PROJECT_SOURCE_DIR}/ov3/src)
