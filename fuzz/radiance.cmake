# Radiance pictures read into an image buffer.
ov_add_fuzzer(radiance_fuzz SOURCES radiance_fuzz.cpp LIBS ov3core)
