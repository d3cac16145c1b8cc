# The render windows' request slot: the round trip of a request from another thread to the CAD
# thread's control loop and back, polled and woken.
if(TARGET ov4acad_parts)
  add_executable(host_request_bench ${CMAKE_CURRENT_LIST_DIR}/host_request_bench.cpp)
  target_include_directories(host_request_bench PRIVATE ${PROJECT_SOURCE_DIR}/ov4acad/src)
  target_link_libraries(host_request_bench PRIVATE ov4acad_parts benchmark::benchmark Threads::Threads)
endif()
