# The user's stored language and the string tables' file names, read as language ids.
if(TARGET ovwin32)
  ov_add_fuzzer(language_ids_fuzz SOURCES language_ids_fuzz.cpp ${PROJECT_SOURCE_DIR}/browser2/src/OV4LanguageIds.cpp
                LIBS ovwin32)
  target_include_directories(language_ids_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
endif()
