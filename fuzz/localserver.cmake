# Local servers of the COM stand-in: the serving loop on what the client sends.
ov_add_fuzzer(localserver_fuzz SOURCES localserver_fuzz.cpp LIBS ovlocalserver)
# ... and the client on its server's answer of a document's window.
ov_add_fuzzer(localserver_reply_fuzz SOURCES localserver_reply_fuzz.cpp LIBS ovlocalserver)
