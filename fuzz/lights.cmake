# Lights and lighting zones kept in a drawing: keyed values of a light insert or of the zones block,
# as another program may have left them, read into a light record or a zone list and written back;
# the photometric byte block read from the same bytes.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(light_record_fuzz SOURCES light_record_fuzz.cpp LIBS ov4acad_parts)
  target_include_directories(light_record_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
  ov_add_fuzzer(lighting_zones_fuzz SOURCES lighting_zones_fuzz.cpp LIBS ov4acad_parts)
  target_include_directories(lighting_zones_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
