# The sky dome's marker data read from drawings (drawing files and DXF).
if(TARGET ov4ui_bases)
  ov_add_fuzzer(sky_dome_marker_fuzz SOURCES sky_dome_marker_fuzz.cpp LIBS ov4ui_bases Ov4AcObjects18)
endif()
