# Runs scripts/render-drawing with a radiosity solution on the build's own programs: the solution ran
# to its end through (c:ov3_rad) before the render command, the Targa written is the size asked, the
# solution's bounced light brightens the box's shadow on a copy without ambient light, and the box
# keeps its cast shadow there.
#   -DSCRIPT= -DBUILD_DIR= -DDRAWING= -DOUT= -DSTEPS= -DSIZE=WxH
string(REPLACE "x" " " SIZE_WORDS ${SIZE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env OV_RENDER_DRAWING_NO_BUILD=1 OV_BUILD_DIR=${BUILD_DIR}
                        ${SCRIPT} ${DRAWING} --radiosity ${STEPS} --size ${SIZE} --quality 1 --out ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "render-drawing failed with ${status}")
endif()
# The product was loaded without its user interface for the solution: its panels asked nothing.
if(out MATCHES "pixels wide")
  message(FATAL_ERROR "a panel the plug-in made asked for its width")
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
# The mean grey level (millionths) of a block of a picture turned upright, its corner and size given
# in pixels of a 160 x 120 picture and scaled to the size asked.
function(block_mean image x y w h out)
  string(REGEX MATCH "^([0-9]+) ([0-9]+)$" _ "${SIZE_WORDS}")
  math(EXPR x "${CMAKE_MATCH_1} * ${x} / 160")
  math(EXPR y "${CMAKE_MATCH_2} * ${y} / 120")
  math(EXPR w "${CMAKE_MATCH_1} * ${w} / 160")
  math(EXPR h "${CMAKE_MATCH_2} * ${h} / 120")
  execute_process(COMMAND convert ${image} -auto-orient -colorspace Gray -crop ${w}x${h}+${x}+${y}
                          -format "%[fx:int(mean*1000000)]" info: OUTPUT_VARIABLE mean)
  string(STRIP "${mean}" mean)
  set(${out} ${mean} PARENT_SCOPE)
endfunction()
set(shadow)
set(behind)
set(beside)
foreach(kind plain solution)
  set(extra)
  if(kind STREQUAL "solution")
    set(extra --radiosity ${STEPS})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env OV_RENDER_DRAWING_NO_BUILD=1 OV_BUILD_DIR=${BUILD_DIR}
                          ${SCRIPT} ${work}/dark.dxf ${extra} --size ${SIZE} --quality 1 --out ${work}/${kind}.tga
                  RESULT_VARIABLE status OUTPUT_VARIABLE copy_out ERROR_VARIABLE copy_err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${kind} rendering of the copy failed with ${status}:\n${copy_out}${copy_err}")
  endif()
  string(REGEX MATCH "^([0-9]+) ([0-9]+)$" _ "${SIZE_WORDS}")
  math(EXPR x "${CMAKE_MATCH_1} * 26 / 80 - 4")
  math(EXPR y "${CMAKE_MATCH_2} * 28 / 60 - 4")
  execute_process(COMMAND convert ${work}/${kind}.tga -colorspace Gray -crop 8x8+${x}+${y}
                          -format "%[fx:int(mean*1000000)]" info: OUTPUT_VARIABLE luma)
  string(STRIP "${luma}" luma)
  list(APPEND shadow ${luma})
  # The floor in the box's cast shadow, just behind its left side, and the open floor lit beside it
  # at about the same distance from the light.
  block_mean(${work}/${kind}.tga 57 56 4 4 dark)
  block_mean(${work}/${kind}.tga 44 61 8 4 lit)
  list(APPEND behind ${dark})
  list(APPEND beside ${lit})
endforeach()
list(GET shadow 0 plain)
list(GET shadow 1 solution)
message("shadow on the floor: plain ray trace ${plain}, with the solution ${solution} (millionths)")
if(NOT plain MATCHES "^[0-9]+$" OR NOT solution GREATER plain)
  message(FATAL_ERROR "the solution did not brighten the box's shadow (${solution} against ${plain})")
endif()

# The direct light's shadow stays with the solution: the floor behind the box is darker than the
# open floor beside it by at least the margin it has in the plain ray trace, less the light the
# solution bounces into the shadow; and that bounced light is a fraction of the direct light it
# stands in for (a lost shadow would show as "bounced" light as bright as the open floor).
list(GET behind 0 plain_behind)
list(GET behind 1 solution_behind)
list(GET beside 0 plain_beside)
list(GET beside 1 solution_beside)
math(EXPR plain_margin "${plain_beside} - ${plain_behind}")
math(EXPR solution_margin "${solution_beside} - ${solution_behind}")
math(EXPR bounced "${solution_behind} - ${plain_behind}")
message("floor behind the box / beside it (millionths): plain ray trace ${plain_behind} / ${plain_beside}, "
        "margin ${plain_margin}; with the solution ${solution_behind} / ${solution_beside}, margin "
        "${solution_margin}; bounced into the shadow ${bounced}")
math(EXPR least "${plain_margin} - ${bounced}")
math(EXPR half "${plain_margin} / 2")
if(plain_margin LESS 50000 OR solution_margin LESS least OR bounced GREATER half)
  message(FATAL_ERROR "the solution lost the box's shadow: margin ${solution_margin} against at least ${least}, "
                      "bounced ${bounced} against at most ${half}")
endif()
