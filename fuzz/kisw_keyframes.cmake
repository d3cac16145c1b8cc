# The animation support module's keyframe interpolator and numbered frame names, on the numbers and
# names an animation script hands them.
if(TARGET ovmfc AND EXISTS ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/NKTKeyframeInterpolator.cpp)
  ov_add_fuzzer(kisw_keyframes_fuzz SOURCES kisw_keyframes_fuzz.cpp
                ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/NKTKeyframeInterpolator.cpp
                ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/NKTSequenceFileName.cpp LIBS ovmfc ovwin32)
  target_include_directories(kisw_keyframes_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src)
endif()

# The readers of the argument chains the animation module's AutoLISP functions are given.
if(TARGET ovmfc AND EXISTS ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/ArgumentChains.cpp)
  ov_add_fuzzer(kisw_lisp_arguments_fuzz SOURCES kisw_lisp_arguments_fuzz.cpp
                ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/ArgumentChains.cpp
                ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src/NKTKeyframeInterpolator.cpp LIBS ovmfc ovwin32)
  target_include_directories(kisw_lisp_arguments_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/kisw_arxfunctions/src
                             ${PROJECT_SOURCE_DIR}/platform/acad/include)
endif()
