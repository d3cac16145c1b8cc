# Plants and content objects kept in a drawing by another program: their keyed values read into the
# render host's records and written back, and the content vendor's meshes made into render meshes
# and symbol previews.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(plant_content_fuzz SOURCES plant_content_fuzz.cpp LIBS ov4acad_parts ov3rpc_headers)
  target_include_directories(plant_content_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
