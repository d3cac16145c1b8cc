# The queue manager's readers: job descriptions and what the cluster's commands print.
if(TARGET mill_parts)
  ov_add_fuzzer(mill_inputs_fuzz SOURCES mill_inputs_fuzz.cpp LIBS mill_parts)
endif()
