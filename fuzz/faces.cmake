# The render host's face file reader (what model loading reads the faceting pipeline's file with).
ov_add_fuzzer(face_file_fuzz SOURCES face_file_fuzz.cpp ${PROJECT_SOURCE_DIR}/ov4acad/src/face_file_reader.cpp LIBS acdb)
target_include_directories(face_file_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/include)
# Drawings from DXF drawn through the faceting pipeline (entity geometry from files into faces).
if(TARGET ov4acad_parts)
  ov_add_fuzzer(dxf_faces_fuzz SOURCES dxf_faces_fuzz.cpp LIBS ov4acad_parts)
  target_include_directories(dxf_faces_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src
                             ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
endif()
# Model loading's reading of a face file into render meshes (bytes -> face file -> core meshes).
if(TARGET ov4acad_parts)
  ov_add_fuzzer(face_meshes_fuzz SOURCES face_meshes_fuzz.cpp LIBS ov4acad_parts)
endif()
