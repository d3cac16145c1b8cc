# Exposure settings blocks and ".ex" files.
ov_add_fuzzer(exposure_fuzz SOURCES exposure_fuzz.cpp LIBS ov3core)
