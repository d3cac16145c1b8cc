# The UI plug-in's zone reading of an entity's extended data during a model load.
if(TARGET acad)
  ov_add_fuzzer(plugin_zones_fuzz SOURCES plugin_zones_fuzz.cpp ${PROJECT_SOURCE_DIR}/browser2/src/OV4ZoneReading.cpp
                LIBS acad nkt ovwin32)
  target_include_directories(plugin_zones_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
endif()
