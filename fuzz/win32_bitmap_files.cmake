# The Win32 stand-in's reader of .bmp files (LoadImageW from a file).
ov_add_fuzzer(win32_bitmap_file_fuzz SOURCES win32_bitmap_file_fuzz.cpp LIBS ovwin32)
