# The animation support module's keyframe interpolator and numbered frame names, on the numbers and
# names an animation script hands them.
if(TARGET ovmfc AND EXISTS ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/NKTKeyframeInterpolator.cpp)
  ov_add_fuzzer(kisw_keyframes_fuzz SOURCES kisw_keyframes_fuzz.cpp
                ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/NKTKeyframeInterpolator.cpp
                ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/NKTSequenceFileName.cpp LIBS ovmfc ovwin32)
  target_include_directories(kisw_keyframes_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src)
endif()
