# Drawings of the previous generation as another program may have left them: their old render data
# on settings holders, light symbols, plants and nested blocks, converted by every step.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(previous_drawings_fuzz SOURCES previous_drawings_fuzz.cpp LIBS ov4acad_parts acad ov3core)
  target_include_directories(previous_drawings_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
