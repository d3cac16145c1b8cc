# The content browser's companion: its argument and the messages posted by handle to a process.
ov_add_fuzzer(dde_server_fuzz SOURCES dde_server_fuzz.cpp LIBS ovwin32)
