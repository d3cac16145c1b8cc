# The drawing's render settings: keyed values of a block's extended data, as another program may
# have left them, read into a render document and written back.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(render_settings_fuzz SOURCES render_settings_fuzz.cpp LIBS ov4acad_parts)
  target_include_directories(render_settings_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
