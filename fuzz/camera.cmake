# The camera's drawing-file record and DXF section, read through the CAD stand-in's two file
# readers with the camera classes registered.
ov_add_fuzzer(camera_drawing_fuzz SOURCES acad_drawing_fuzz.cpp camera_classes.cpp LIBS acdb HVX-OvCameraDb18)
target_include_directories(camera_drawing_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
ov_add_fuzzer(camera_dxf_fuzz SOURCES acad_dxf_fuzz.cpp camera_classes.cpp LIBS acdb HVX-OvCameraDb18)
target_include_directories(camera_dxf_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
# Cameras edited by the command line's built-in commands on arbitrary scripts and answers.
ov_add_fuzzer(camera_command_line_fuzz SOURCES camera_command_line_fuzz.cpp LIBS acad HVX-OvCameraDb18)
