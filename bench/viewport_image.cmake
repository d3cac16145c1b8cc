# A ray-traced image into the CAD viewport's DIB: 1920 x 1080 on 24- and 8-bit screens.
if(TARGET ov4acad_parts)
  add_executable(viewport_image_bench ${CMAKE_CURRENT_LIST_DIR}/viewport_image_bench.cpp)
  target_link_libraries(viewport_image_bench PRIVATE ov4acad_parts benchmark::benchmark Threads::Threads)
  target_include_directories(viewport_image_bench PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
