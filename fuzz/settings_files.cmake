# Settings files and scheme files from outside: every block reader of the render host, the
# positional scheme reader and a batch job's settings-file step on any bytes, applied to a small
# drawing with a layer, a light and a plant instance.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(settings_files_fuzz SOURCES settings_files_fuzz.cpp LIBS ov4acad_parts acad ov3core)
endif()
