# Radiosity solution files.
ov_add_fuzzer(radiosity_file_fuzz SOURCES radiosity_file_fuzz.cpp LIBS ov3core)
