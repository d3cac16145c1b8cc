# The unzip module's checks of the entry names an archive brings, and its file specifications.
ov_add_fuzzer(zip_entry_names_fuzz SOURCES zip_entry_names_fuzz.cpp LIBS ovzip_names)
