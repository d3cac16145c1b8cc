# The video encoder's command line and its scan of a frame sequence.
if(TARGET ovmfc AND EXISTS ${PROJECT_SOURCE_DIR}/movieout/movieout_sequence.cpp)
  ov_add_fuzzer(movieout_fuzz SOURCES movieout_fuzz.cpp ${PROJECT_SOURCE_DIR}/movieout/movieout_args.cpp
                ${PROJECT_SOURCE_DIR}/movieout/movieout_sequence.cpp
                ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/NKTSequenceFileName.cpp LIBS ovmfc ovwin32)
  target_include_directories(movieout_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/movieout ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src)
endif()
