# The control window's reader of the placement the registry keeps for it.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(control_placement_fuzz SOURCES control_placement_fuzz.cpp LIBS ov4acad_parts acad ov3core)
  target_include_directories(control_placement_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
