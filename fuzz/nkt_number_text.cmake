# The number fields' reading of typed text.
ov_add_fuzzer(nkt_number_text_fuzz SOURCES nkt_number_text_fuzz.cpp LIBS nkt)
