# The render host's reader of the batch jobs a drawing keeps.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(batch_jobs_fuzz SOURCES batch_jobs_fuzz.cpp LIBS ov4acad_parts acad ov3core)
endif()
