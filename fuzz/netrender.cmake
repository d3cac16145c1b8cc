# Network rendering: offers, announcements, job descriptions, lock files and the XML line.
ov_add_fuzzer(netrender_messages_fuzz SOURCES netrender_messages_fuzz.cpp LIBS netrender_formats)
# The queue manager's information answer to the worker's query.
ov_add_fuzzer(mill_info_fuzz SOURCES mill_info_fuzz.cpp LIBS netrender_formats)
