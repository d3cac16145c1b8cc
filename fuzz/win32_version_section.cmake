# The version section of a module file, read without loading the module.
ov_add_fuzzer(win32_version_section_fuzz SOURCES win32_version_section_fuzz.cpp LIBS ovwin32)
