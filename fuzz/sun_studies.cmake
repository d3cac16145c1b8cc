# The render host's reader of the sun studies a drawing keeps.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(sun_studies_fuzz SOURCES sun_studies_fuzz.cpp LIBS ov4acad_parts acad ov3core)
endif()
