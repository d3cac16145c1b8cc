# Curve faceting's polyline readers on drawings from DXF, and the custom-object capture's face-list
# walker on arbitrary shells.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(curve_readers_fuzz SOURCES curve_readers_fuzz.cpp LIBS ov4acad_parts)
  target_include_directories(curve_readers_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
  ov_add_fuzzer(face_list_fuzz SOURCES face_list_fuzz.cpp LIBS ov4acad_parts)
endif()
