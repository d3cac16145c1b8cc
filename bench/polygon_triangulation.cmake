# The render host's exported triangulator: star-shaped polygons of up to 100,000 vertices with holes.
if(TARGET ov4acad_parts)
  add_executable(polygon_triangulation_bench ${CMAKE_CURRENT_LIST_DIR}/polygon_triangulation_bench.cpp
                 ${PROJECT_SOURCE_DIR}/ov4acad/src/triangulate.cpp)
  target_include_directories(polygon_triangulation_bench PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/include)
  target_link_libraries(polygon_triangulation_bench PRIVATE benchmark::benchmark Threads::Threads)
endif()
