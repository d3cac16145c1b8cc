# The content browser's remembered folder list, read back from the user settings.
ov_add_fuzzer(remembered_folder_list_fuzz SOURCES remembered_folder_list_fuzz.cpp LIBS)
target_include_directories(remembered_folder_list_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
