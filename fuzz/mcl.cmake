# The media conversion library's decoders of JPEG, PNG, TIFF and JPEG 2000 (Targa and BMP are the
# core's readers, fuzzed with the core).
if(TARGET mcl)
  foreach(format jpg png tif jp2)
    string(TOUPPER ${format} key)
    ov_add_fuzzer(mcl_${format}_fuzz SOURCES mcl_image_fuzz.cpp LIBS mcl)
    target_include_directories(mcl_${format}_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/platform/vendor/mcl/src)
    target_compile_definitions(mcl_${format}_fuzz PRIVATE OV_FUZZ_FORMAT=MCL_FMT_${key})
  endforeach()
endif()
