# Cameras in the host's regeneration: 100 cameras drawn in four viewports.
if(TARGET HVX-OvCameraDb18 AND TARGET camera_ui_presence)
  add_executable(camera_regen_bench ${CMAKE_CURRENT_LIST_DIR}/camera_regen_bench.cpp)
  target_link_libraries(camera_regen_bench PRIVATE HVX-OvCameraDb18 acad benchmark::benchmark Threads::Threads)
  add_dependencies(camera_regen_bench camera_ui_presence)
endif()
