# Panoramas kept in a drawing: the entity's own data read from our drawing file, and the insert
# form's keyed values as another program may have left them.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(panorama_entity_fuzz SOURCES panorama_entity_fuzz.cpp LIBS ov4acad_parts)
  target_include_directories(panorama_entity_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src
                             ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
  ov_add_fuzzer(panorama_insert_fuzz SOURCES panorama_insert_fuzz.cpp LIBS ov4acad_parts)
  target_include_directories(panorama_insert_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
