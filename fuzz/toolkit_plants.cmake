# ---- Object toolkit: stored plants (parameter text and definition blocks) ----
if(TARGET ov3objects)
  ov_add_fuzzer(toolkit_plants_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolkit_plants_fuzz.cpp LIBS ov3objects)
endif()
