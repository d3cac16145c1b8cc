# Runs scripts/render-drawing with a radiosity solution on the build's own programs: the solution ran
# to its end through (c:ov3_rad) before the render command, the Targa written is the size asked, and
# the solution's bounced light brightens the box's shadow on a copy without ambient light.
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

# Light bounced by the solution: on a copy whose ray-trace ambient is 0 (key 1307), the floor in the
# box's shadow (at 80 x 60 around 26, 28; here twice that) is brighter with the solution than in the
# copy's plain ray trace, where only the ambient could have lit it.
set(work ${OUT}-work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
set(run_env OV_REGISTRY=${work}/registry.txt OV_DRIVES=${work}/drives XDG_DATA_HOME=${work}/home)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${run_env} ${BUILD_DIR}/bin/registry_writer
                        ${CMAKE_CURRENT_LIST_DIR}/../../installation/machine_registry.txt ${BUILD_DIR}/orvista 2026-01-01
                RESULT_VARIABLE written)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${run_env} ${BUILD_DIR}/bin/cadhost --open ${DRAWING}
                        --load ${BUILD_DIR}/orvista/libov4_r18.so --eval "(ov3_setvar 1307 0.0)"
                        --transcript ${work}/ambient.txt --save ${work}/dark.dxf
                RESULT_VARIABLE saved)
file(READ ${work}/ambient.txt ambient)
if(NOT written EQUAL 0 OR NOT saved EQUAL 0 OR NOT ambient MATCHES "\nT\n")
  message(FATAL_ERROR "the copy without ambient light was not made: ${ambient}")
endif()
set(shadow)
foreach(kind plain solution)
  set(extra)
  if(kind STREQUAL "solution")
    set(extra --radiosity ${STEPS})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env OV_RENDER_DRAWING_NO_BUILD=1 OV_BUILD_DIR=${BUILD_DIR}
                          ${SCRIPT} ${work}/dark.dxf ${extra} --size ${SIZE} --quality 1 --out ${work}/${kind}.tga
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${kind} rendering of the copy failed with ${status}")
  endif()
  string(REGEX MATCH "^([0-9]+) ([0-9]+)$" _ "${SIZE_WORDS}")
  math(EXPR x "${CMAKE_MATCH_1} * 26 / 80 - 4")
  math(EXPR y "${CMAKE_MATCH_2} * 28 / 60 - 4")
  execute_process(COMMAND convert ${work}/${kind}.tga -colorspace Gray -crop 8x8+${x}+${y}
                          -format "%[fx:int(mean*1000000)]" info: OUTPUT_VARIABLE luma)
  string(STRIP "${luma}" luma)
  list(APPEND shadow ${luma})
endforeach()
list(GET shadow 0 plain)
list(GET shadow 1 solution)
message("shadow on the floor: plain ray trace ${plain}, with the solution ${solution} (millionths)")
if(NOT plain MATCHES "^[0-9]+$" OR NOT solution GREATER plain)
  message(FATAL_ERROR "the solution did not brighten the box's shadow (${solution} against ${plain})")
endif()
