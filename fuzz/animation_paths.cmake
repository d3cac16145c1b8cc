# The render host's reader of the animations a drawing keeps.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(animation_paths_fuzz SOURCES animation_paths_fuzz.cpp LIBS ov4acad_parts acad ov3core)
endif()
