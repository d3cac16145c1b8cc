# ---- Object toolkit: light records (parameter text and the distribution block after it) ----
if(TARGET ov3objects)
  ov_add_fuzzer(toolkit_lights_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolkit_lights_fuzz.cpp LIBS ov3objects)
endif()
