# The panorama archive library's reader of archive files.
ov_add_fuzzer(smarchive_fuzz SOURCES smarchive_fuzz.cpp LIBS smarchive_sections)
