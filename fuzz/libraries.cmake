# Library containers and the libraries kept in them.
ov_add_fuzzer(library_file_fuzz SOURCES library_file_fuzz.cpp LIBS ov3core)
ov_add_fuzzer(material_library_fuzz SOURCES material_library_fuzz.cpp LIBS ov3core)
ov_add_fuzzer(light_library_fuzz SOURCES light_library_fuzz.cpp LIBS ov3core)
ov_add_fuzzer(library_browser_fuzz SOURCES library_browser_fuzz.cpp LIBS ov3core)
