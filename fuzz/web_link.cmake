# The control window's web links: the registered handler's command (registry text) and an address
# made into the handler's command line.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(web_link_fuzz SOURCES web_link_fuzz.cpp LIBS ov4acad_parts)
  target_include_directories(web_link_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
