# A file-system folder's drop target, on the CF_HDROP block a drag brings.
if(TARGET ovwin32)
  ov_add_fuzzer(shell_folder_drop_fuzz SOURCES shell_folder_drop_fuzz.cpp LIBS ovwin32)
  target_include_directories(shell_folder_drop_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/testing)
endif()
