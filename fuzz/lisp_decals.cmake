# Decals kept in a drawing by another program, read as LISP lists and written back.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(lisp_decals_fuzz SOURCES lisp_decals_fuzz.cpp LIBS ov4acad_parts acad ov3core)
  target_include_directories(lisp_decals_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
