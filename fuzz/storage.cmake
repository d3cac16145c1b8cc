# The drawing's content, document, environment and zone storage records, read through the CAD
# stand-in's drawing-file and DXF readers with the storage classes registered.
if(TARGET ov4ui_bases)
  ov_add_fuzzer(storage_drawing_fuzz SOURCES acad_drawing_fuzz.cpp storage_classes.cpp LIBS acdb ov4ui_bases Ov4AcObjects18)
  target_include_directories(storage_drawing_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
  ov_add_fuzzer(storage_dxf_fuzz SOURCES acad_dxf_fuzz.cpp storage_classes.cpp LIBS acdb ov4ui_bases Ov4AcObjects18)
  target_include_directories(storage_dxf_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
endif()
