# Library containers and the libraries kept in them.
ov_add_fuzzer(library_file_fuzz SOURCES library_file_fuzz.cpp LIBS ov3core)
