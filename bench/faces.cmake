# The faceting pipeline: a drawing of 100,000 3D faces into the face file.
if(TARGET ov4acad_parts)
  add_executable(face_pipeline_bench ${CMAKE_CURRENT_LIST_DIR}/face_pipeline_bench.cpp)
  target_link_libraries(face_pipeline_bench PRIVATE ov4acad_parts benchmark::benchmark Threads::Threads)
  target_include_directories(face_pipeline_bench PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
endif()
