# ---- The hosts' library search: file paths the toolkit lists, cut into folder and file name ----
if(TARGET ov3objects)
  ov_add_fuzzer(library_search_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/library_search_fuzz.cpp LIBS ov3objects)
endif()
