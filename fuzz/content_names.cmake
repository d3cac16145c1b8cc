# Library names and item paths stored in a drawing by another machine, checked before they take
# part in a library file's path.
if(TARGET nkt)
  ov_add_fuzzer(content_names_fuzz SOURCES content_names_fuzz.cpp ${PROJECT_SOURCE_DIR}/browser2/src/OV4ContentNames.cpp
                LIBS nkt)
  target_include_directories(content_names_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
endif()
