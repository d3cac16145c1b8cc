# dBASE tables read by the xBase kit the material import uses.
ov_add_fuzzer(codebase_table_fuzz SOURCES codebase_table_fuzz.cpp LIBS codebase)
