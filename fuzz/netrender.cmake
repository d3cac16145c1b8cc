# Network rendering: offers, announcements, job descriptions, lock files and the XML line.
ov_add_fuzzer(netrender_messages_fuzz SOURCES netrender_messages_fuzz.cpp LIBS netrender_formats)
