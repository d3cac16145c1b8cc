# The HDR thumbnail handler's cache, in a folder every user of the machine can write: the name's
# size and the Targa picture it serves.
ov_add_fuzzer(nse_hdr_cache_fuzz SOURCES nse_hdr_cache_fuzz.cpp LIBS ov4nse_parts)
