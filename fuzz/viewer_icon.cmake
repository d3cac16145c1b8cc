# The image viewer's icon location read from the file associations in the registry.
if(TARGET ov4ui_bases)
  ov_add_fuzzer(viewer_icon_location_fuzz SOURCES viewer_icon_location_fuzz.cpp LIBS ov4ui_bases Ov4AcObjects18)
endif()
