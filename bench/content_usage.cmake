# ---- The content-usage scan: a drawing of 200,000 3D faces, one in fifty carrying render data ----
if(TARGET ov4acad_parts AND TARGET ov4ui_bases)
  add_executable(ov4ui_content_usage_bench ${CMAKE_CURRENT_LIST_DIR}/content_usage_bench.cpp)
  target_link_libraries(ov4ui_content_usage_bench PRIVATE ov4ui_bases ov4acobjects_parts ov4acad_parts benchmark::benchmark)
endif()
