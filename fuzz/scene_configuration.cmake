# The scene-object document reading a settings file of any content into a drawing.
if(TARGET ov4acobjects_parts AND TARGET ov4acad_parts)
  ov_add_fuzzer(scene_configuration_fuzz SOURCES scene_configuration_fuzz.cpp LIBS ov4acobjects_parts ov4acad_parts)
endif()
