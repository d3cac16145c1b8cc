# Plant libraries: definitions read from outside files.
ov_add_fuzzer(plants_fuzz SOURCES plants_fuzz.cpp LIBS ov3core)
