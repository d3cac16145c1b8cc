# ---- Object toolkit: the document's solution container (settings, light and entity sections) ----
if(TARGET ov3objects)
  ov_add_fuzzer(toolkit_container_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolkit_container_fuzz.cpp LIBS ov3objects)
endif()
