# ---- Object toolkit: stored settings (parameter text, entity and mesh records) ----
if(TARGET ov3objects)
  ov_add_fuzzer(toolkit_settings_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolkit_settings_fuzz.cpp LIBS ov3objects)
endif()
