# The search-path sheet's reading of the radiosity warning switch.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(search_paths_switch_fuzz SOURCES search_paths_switch_fuzz.cpp LIBS ov4acad_parts acad ov3core)
endif()
