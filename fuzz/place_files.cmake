# The place page's city list and map names files.
ov_add_fuzzer(place_files_fuzz SOURCES place_files_fuzz.cpp LIBS ov3core)
target_include_directories(place_files_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/ov3/src)
