# The content browser's readers of outside lists: the folder's list in a view's "Shell IDList Array"
# block, and the web browser control's navigation argument (an item-ID list in a byte array).
if(TARGET OV4ShellSupport90 AND TARGET ovatl)
  ov_add_fuzzer(content_browser_fuzz SOURCES content_browser_fuzz.cpp LIBS OV4ShellSupport90 ovatl)
endif()
