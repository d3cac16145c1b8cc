# The shell support library's readers of the namespace's item-ID lists, which come from the shell
# and from drag and drop.
ov_add_fuzzer(shellsupport_item_ids_fuzz SOURCES shellsupport_item_ids_fuzz.cpp LIBS OV4ShellSupport90 ov4nse_item_data)
# The selection's block of a file dialog's view.
ov_add_fuzzer(shellsupport_selection_fuzz SOURCES shellsupport_selection_fuzz.cpp LIBS OV4ShellSupport90)
