# The automatic save's reading of the image name the drawing keeps.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(autosave_name_fuzz SOURCES autosave_name_fuzz.cpp LIBS ov4acad_parts acad ov3core)
  target_include_directories(autosave_name_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
