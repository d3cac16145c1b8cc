# The core effects' state texts, as hosts store them and hand them back: read, then run over a
# small image.
if(TARGET ov4coreplugins_parts)
  ov_add_fuzzer(effect_state_fuzz SOURCES effect_state_fuzz.cpp ${PROJECT_SOURCE_DIR}/OV4CorePlugIns/src/module_objects.cpp
                LIBS ov4coreplugins_parts)
  target_include_directories(effect_state_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/OV4CorePlugIns/tests)
endif()
