# Library containers and the libraries kept in them.
ov_add_fuzzer(library_file_fuzz SOURCES library_file_fuzz.cpp LIBS ov3core)
ov_add_fuzzer(material_library_fuzz SOURCES material_library_fuzz.cpp LIBS ov3core)
ov_add_fuzzer(light_library_fuzz SOURCES light_library_fuzz.cpp LIBS ov3core)
ov_add_fuzzer(library_browser_fuzz SOURCES library_browser_fuzz.cpp LIBS ov3core)
# The toolkit's cursor over library files.
if(TARGET ov3objects)
  ov_add_fuzzer(library_cursor_fuzz SOURCES library_cursor_fuzz.cpp LIBS ov3objects)
endif()
