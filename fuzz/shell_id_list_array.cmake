# The item list in a drag's "Shell IDList Array" block, which another program writes.
if(TARGET ovwin32)
  ov_add_fuzzer(shell_id_list_array_fuzz SOURCES shell_id_list_array_fuzz.cpp
                ${PROJECT_SOURCE_DIR}/browser2/src/OV4ShellIDListArray.cpp LIBS ovwin32)
  target_include_directories(shell_id_list_array_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
endif()
