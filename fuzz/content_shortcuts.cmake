# The drawing-content folder's shortcut names: an item's text from the content namespace (read from
# library files) names a shortcut file, and the folder's file names decide which files a refresh
# deletes.
if(TARGET nkt)
  ov_add_fuzzer(content_shortcuts_fuzz SOURCES content_shortcuts_fuzz.cpp ${PROJECT_SOURCE_DIR}/browser2/src/OV4ContentNames.cpp
                LIBS nkt)
  target_include_directories(content_shortcuts_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
endif()
