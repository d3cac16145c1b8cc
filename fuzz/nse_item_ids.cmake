# The content-library extension's readers of item-ID lists handed over by other processes.
ov_add_fuzzer(nse_item_ids_fuzz SOURCES nse_item_ids_fuzz.cpp LIBS ov4nse_parts)
# The selection a shell window's view hands over.
ov_add_fuzzer(nse_selection_fuzz SOURCES nse_selection_fuzz.cpp LIBS ov4nse_parts)
