# Background pictures of the model view, read into the OpenGL module's byte blocks.
ov_add_fuzzer(glimage_fuzz SOURCES glimage_fuzz.cpp LIBS ov3core)
