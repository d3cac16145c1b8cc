# ---- The decal tab's save: 50 decals built into one record list and stored on an entity ----
if(TARGET ov4acad_parts AND TARGET ov4ui_bases)
  add_executable(ov4ui_decal_page_bench ${CMAKE_CURRENT_LIST_DIR}/decal_page_bench.cpp)
  target_link_libraries(ov4ui_decal_page_bench PRIVATE ov4ui_bases ov4acobjects_parts ov4acad_parts benchmark::benchmark)
endif()
