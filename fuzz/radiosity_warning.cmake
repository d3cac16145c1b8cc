# The radiosity warning's readers: its text file and its registry switch.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(radiosity_warning_fuzz SOURCES radiosity_warning_fuzz.cpp LIBS ov4acad_parts acad ov3core)
endif()
