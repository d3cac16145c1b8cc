# The render host's face file reader (what model loading reads the faceting pipeline's file with).
ov_add_fuzzer(face_file_fuzz SOURCES face_file_fuzz.cpp ${PROJECT_SOURCE_DIR}/ov4acad/src/face_file_reader.cpp LIBS acdb)
target_include_directories(face_file_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/include)
