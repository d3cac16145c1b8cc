# ---- Object toolkit: the luminance image files of views ----
if(TARGET ov3objects)
  ov_add_fuzzer(toolkit_views_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolkit_views_fuzz.cpp LIBS ov3objects)
endif()
