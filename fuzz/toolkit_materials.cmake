# ---- Object toolkit: stored materials and mappings (document blocks and parameter text) ----
if(TARGET ov3objects)
  ov_add_fuzzer(toolkit_materials_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolkit_materials_fuzz.cpp LIBS ov3objects)
endif()
