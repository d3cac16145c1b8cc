# Environment settings blocks and ".en" files.
ov_add_fuzzer(environment_fuzz SOURCES environment_fuzz.cpp LIBS ov3core)
