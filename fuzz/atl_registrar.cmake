# The ATL stand-in's registrar scripts.
ov_add_fuzzer(atl_registrar_fuzz SOURCES atl_registrar_fuzz.cpp LIBS ovatl)
