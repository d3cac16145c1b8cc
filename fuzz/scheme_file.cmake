# Scheme files (environment templates among them) read into a render document.
if(TARGET ov4ui_bases)
  ov_add_fuzzer(scheme_file_fuzz SOURCES scheme_file_fuzz.cpp LIBS ov4ui_bases Ov4AcObjects18)
endif()
# Every section of a scheme file, read while a drawing is open.
if(TARGET ov4ui_bases)
  ov_add_fuzzer(scheme_sections_fuzz SOURCES scheme_sections_fuzz.cpp LIBS ov4ui_bases Ov4AcObjects18)
endif()
