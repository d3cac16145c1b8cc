# ---- Scene objects: the OpenGL model viewer at 640 x 480 on Mesa's off-screen renderer ----
if(TARGET Ov4AcObjects18)
  add_executable(ov4acobjects_viewer_bench ${CMAKE_CURRENT_LIST_DIR}/model_viewer_bench.cpp)
  target_link_libraries(ov4acobjects_viewer_bench PRIVATE Ov4AcObjects18 ov3objects benchmark::benchmark Threads::Threads)
  # The library finds the render host in the installation tree it is staged in.
  set_target_properties(ov4acobjects_viewer_bench PROPERTIES BUILD_RPATH "${CMAKE_BINARY_DIR}/orvista/System;${CMAKE_BINARY_DIR}/orvista")
endif()
