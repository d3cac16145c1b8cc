# The window layer's reading of the drop blocks of files dropped from the shell.
ov_add_fuzzer(file_drops_fuzz SOURCES file_drops_fuzz.cpp LIBS ovwin32)
