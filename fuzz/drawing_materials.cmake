# The render host's readers of the layer and colour materials kept in a drawing.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(drawing_materials_fuzz SOURCES drawing_materials_fuzz.cpp LIBS ov4acad_parts acad ov3core)
endif()
