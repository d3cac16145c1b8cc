# The scene objects' polygon triangulator on arbitrary point and contour tables.
if(TARGET ov3objects)
  find_library(OV_FUZZ_GLU_LIB GLU REQUIRED)
  ov_add_fuzzer(triangulator_fuzz SOURCES triangulator_fuzz.cpp ${PROJECT_SOURCE_DIR}/ov4acobjects/src/triangulator.cpp
                LIBS ov3objects ov3core ${OV_FUZZ_GLU_LIB})
  target_include_directories(triangulator_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acobjects/include)
endif()
