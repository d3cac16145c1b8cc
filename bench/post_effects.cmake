# ---- The core effects: glare over a full-HD image with few, some and many bright pixels ----
if(TARGET ov4coreplugins_parts)
  add_executable(ov4pep_glare_bench ${CMAKE_CURRENT_LIST_DIR}/glare_bench.cpp
                 ${PROJECT_SOURCE_DIR}/OV4CorePlugIns/src/module_objects.cpp)
  target_link_libraries(ov4pep_glare_bench PRIVATE ov4coreplugins_parts benchmark::benchmark)
  target_include_directories(ov4pep_glare_bench PRIVATE ${PROJECT_SOURCE_DIR}/OV4CorePlugIns/tests)
endif()
# ---- Depth of field, fog and glow over full-HD (and VGA) images ----
if(TARGET ov4coreplugins_parts)
  add_executable(ov4pep_effects_bench ${CMAKE_CURRENT_LIST_DIR}/effects_bench.cpp
                 ${PROJECT_SOURCE_DIR}/OV4CorePlugIns/src/module_objects.cpp)
  target_link_libraries(ov4pep_effects_bench PRIVATE ov4coreplugins_parts benchmark::benchmark)
  target_include_directories(ov4pep_effects_bench PRIVATE ${PROJECT_SOURCE_DIR}/OV4CorePlugIns/tests)
endif()
