# ---- UI plug-in utilities: object collections filled from a drawing ----
add_executable(ov4ui_collection_bench ${CMAKE_CURRENT_LIST_DIR}/collection_bench.cpp)
target_link_libraries(ov4ui_collection_bench PRIVATE ov4ui_bases Ov4AcObjects18 benchmark::benchmark)
