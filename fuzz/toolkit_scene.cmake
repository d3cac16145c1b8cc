# ---- Object toolkit: the sun's and the environments' settings texts ----
if(TARGET ov3objects)
  ov_add_fuzzer(toolkit_scene_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolkit_scene_fuzz.cpp LIBS ov3objects)
endif()
