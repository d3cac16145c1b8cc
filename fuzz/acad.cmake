# The CAD stand-in's file readers: DXF and our drawing file.
ov_add_fuzzer(acad_dxf_fuzz SOURCES acad_dxf_fuzz.cpp LIBS acdb)
target_include_directories(acad_dxf_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
ov_add_fuzzer(acad_drawing_fuzz SOURCES acad_drawing_fuzz.cpp LIBS acdb)
target_include_directories(acad_drawing_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
# The command line: the "Command:" prompt, typed input, Escape and the built-in commands.
ov_add_fuzzer(acad_command_line_fuzz SOURCES acad_command_line_fuzz.cpp LIBS acad)
# The headless host's answers file: prompt answers and the person's actions in windows.
ov_add_fuzzer(acad_answers_fuzz SOURCES acad_answers_fuzz.cpp LIBS acad)
# Splines read from DXF: measured, walked and rebuilt from their fit points.
ov_add_fuzzer(acad_spline_fuzz SOURCES acad_spline_fuzz.cpp LIBS acdb)
target_include_directories(acad_spline_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/acad/src/db)
# The headers of the images attached to a drawing: their pixel size.
ov_add_fuzzer(acad_image_header_fuzz SOURCES acad_image_header_fuzz.cpp LIBS acad)
target_include_directories(acad_image_header_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/platform/acad/src/ed)
# Named layer states whose records another program wrote, restored over the drawing's layers.
ov_add_fuzzer(layer_states_fuzz SOURCES layer_states_fuzz.cpp LIBS acdb)
