# The system report's readers: version blocks of files and the registry trees it writes out.
if(TARGET sysreport_core)
  ov_add_fuzzer(sysreport_version_fuzz SOURCES sysreport_version_fuzz.cpp LIBS sysreport_core)
  ov_add_fuzzer(sysreport_registry_fuzz SOURCES sysreport_registry_fuzz.cpp LIBS sysreport_core)
endif()
