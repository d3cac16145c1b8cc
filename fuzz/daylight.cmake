# Photometric data files and sun and sky settings blocks.
ov_add_fuzzer(ies_fuzz SOURCES ies_fuzz.cpp LIBS ov3core)
ov_add_fuzzer(sunsky_fuzz SOURCES sunsky_fuzz.cpp LIBS ov3core)
