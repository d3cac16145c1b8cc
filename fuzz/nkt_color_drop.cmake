# The colour button's reading of dropped blocks.
ov_add_fuzzer(nkt_color_drop_fuzz SOURCES nkt_color_drop_fuzz.cpp LIBS nkt)
