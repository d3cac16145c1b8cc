# The loader's readers of stored texts: the last-run and install times, the host's release text.
if(TARGET ov4loader_texts)
  ov_add_fuzzer(loader_texts_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/loader_texts_fuzz.cpp
                $<TARGET_OBJECTS:ov4loader_texts> LIBS ovwin32)
  target_include_directories(loader_texts_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4_2000loader/src)
endif()
