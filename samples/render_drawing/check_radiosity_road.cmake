# Runs scripts/render-drawing with a radiosity solution on the build's own programs: the solution ran
# to its end through (c:ov3_rad) before the render command, and the Targa written is the size asked.
#   -DSCRIPT= -DBUILD_DIR= -DDRAWING= -DOUT= -DSTEPS= -DSIZE=WxH
string(REPLACE "x" " " SIZE_WORDS ${SIZE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env OV_RENDER_DRAWING_NO_BUILD=1 OV_BUILD_DIR=${BUILD_DIR}
                        ${SCRIPT} ${DRAWING} --radiosity ${STEPS} --size ${SIZE} --quality 1 --out ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "render-drawing failed with ${status}")
endif()
if(NOT out MATCHES "\nRadiosity: 1\n[^\n]*\nCommand: _\\.ov4_rtm\n")
  message(FATAL_ERROR "the solution did not run to its end before the render command")
endif()
execute_process(COMMAND identify -format "%m %w %h" ${OUT} RESULT_VARIABLE id OUTPUT_VARIABLE format)
if(NOT id EQUAL 0 OR NOT format MATCHES "^TGA ${SIZE_WORDS}$")
  message(FATAL_ERROR "identify read '${format}' (status ${id}), not a ${SIZE} Targa")
endif()
