# The decal record list as the render host hands it to the plug-in: records found by their list
# brackets, checked for their shape and read into decals, which are written back and read again.
if(TARGET ov4ui_bases)
  ov_add_fuzzer(decal_records_fuzz SOURCES decal_records_fuzz.cpp LIBS acad ov4ui_bases Ov4AcObjects18)
endif()
