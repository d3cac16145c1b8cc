# ---- UI plug-in: the render view's final display copy and EPix export of a large rendering ----
if(TARGET ov4ui_bases)
  add_executable(ov4ui_save_image_bench ${CMAKE_CURRENT_LIST_DIR}/save_image_bench.cpp)
  target_link_libraries(ov4ui_save_image_bench PRIVATE ov4ui_bases Ov4AcObjects18 benchmark::benchmark)
endif()
