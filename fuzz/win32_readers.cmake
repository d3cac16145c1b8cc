# The Win32 stand-in's readers of outside files: metafiles, the registry file and the desktop's files.
ov_add_fuzzer(win32_metafile_fuzz SOURCES win32_metafile_fuzz.cpp LIBS ovwin32)
ov_add_fuzzer(win32_registry_fuzz SOURCES win32_registry_fuzz.cpp LIBS ovwin32)
target_include_directories(win32_registry_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/src)
ov_add_fuzzer(win32_shell_link_fuzz SOURCES win32_shell_link_fuzz.cpp LIBS ovwin32)
# The desktop's shared files: the global atom table and other processes' lists of windows.
ov_add_fuzzer(win32_desktop_files_fuzz SOURCES win32_desktop_files_fuzz.cpp LIBS ovwin32)
