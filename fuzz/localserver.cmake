# Local servers of the COM stand-in: the serving loop on what the client sends.
ov_add_fuzzer(localserver_fuzz SOURCES localserver_fuzz.cpp LIBS ovlocalserver)
