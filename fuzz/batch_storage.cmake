# The UI plug-in's reading of the batch jobs a drawing keeps.
if(TARGET acad)
  ov_add_fuzzer(batch_storage_fuzz SOURCES batch_storage_fuzz.cpp ${PROJECT_SOURCE_DIR}/browser2/src/OV4BatchChain.cpp
                LIBS acad ovwin32)
  target_include_directories(batch_storage_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/browser2/include)
endif()
