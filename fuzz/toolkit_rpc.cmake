# ---- Object toolkit: stored content objects (parameter text and the vendor's parameter block) ----
if(TARGET ov3objects)
  ov_add_fuzzer(toolkit_rpc_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolkit_rpc_fuzz.cpp LIBS ov3objects)
endif()
