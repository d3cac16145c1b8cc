# The HTML view's reader of local pages.
ov_add_fuzzer(html_page_fuzz SOURCES html_page_fuzz.cpp LIBS ovmfc)
