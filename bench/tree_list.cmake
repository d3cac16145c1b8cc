# ---- The tree list: a large expanded tree, row lookups, a page's paint and a long range selection ----
add_executable(ov4ui_tree_list_bench ${CMAKE_CURRENT_LIST_DIR}/tree_list_bench.cpp
               ${PROJECT_SOURCE_DIR}/browser2/resources/plugin_resources.cpp)
target_link_libraries(ov4ui_tree_list_bench PRIVATE ov4ui_bases Ov4AcObjects18 benchmark::benchmark)
set_target_properties(ov4ui_tree_list_bench PROPERTIES ENABLE_EXPORTS ON)  # its resources are the program's
