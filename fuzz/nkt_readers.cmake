# The NKT library's readers of outside files: Targa and BMP images, XML, UTF text and string tables.
ov_add_fuzzer(nkt_targa_fuzz SOURCES nkt_image_fuzz.cpp LIBS nkt)
target_compile_definitions(nkt_targa_fuzz PRIVATE OV_FUZZ_TARGA=1)
ov_add_fuzzer(nkt_bmp_fuzz SOURCES nkt_image_fuzz.cpp LIBS nkt)
ov_add_fuzzer(nkt_xml_fuzz SOURCES nkt_xml_fuzz.cpp LIBS nkt)
ov_add_fuzzer(nkt_utf_fuzz SOURCES nkt_utf_fuzz.cpp LIBS nkt)
ov_add_fuzzer(nkt_string_table_fuzz SOURCES nkt_string_table_fuzz.cpp LIBS nkt)
