# The render host's reading of an entity's render properties from extended data.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(object_properties_fuzz SOURCES object_properties_fuzz.cpp LIBS ov4acad_parts acad ov3core)
endif()
