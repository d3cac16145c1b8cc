# The render host's exported triangulator on arbitrary contours, points and record capacities.
if(TARGET ov4acad_parts)
  ov_add_fuzzer(polygon_triangulation_fuzz SOURCES polygon_triangulation_fuzz.cpp
                ${PROJECT_SOURCE_DIR}/ov4acad/src/triangulate.cpp)
  target_include_directories(polygon_triangulation_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/include)
endif()
