# Runs the sample host at 96 x 72, checks what it wrote with ImageMagick's identify and compares it
# with the files kept from before.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PROGRAM} --size 96x72 --quality 3 --out ${OUT} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sample failed (${rc}):\n${out}\n${err}")
endif()
find_program(IDENTIFY identify)
if(NOT IDENTIFY)
  message(FATAL_ERROR "ImageMagick's identify is missing; scripts/setup installs it")
endif()
foreach(ext jpg tga bmp tif tiff)
  execute_process(COMMAND ${IDENTIFY} -format "%w %h %[fx:mean]" ${OUT}/render.${ext} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE info ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "render.${ext} is not a picture")
  endif()
  string(REPLACE " " ";" parts "${info}")
  list(GET parts 0 w)
  list(GET parts 1 h)
  list(GET parts 2 mean)
  if(NOT w EQUAL 96 OR NOT h EQUAL 72)
    message(FATAL_ERROR "render.${ext} is ${w} x ${h}")
  endif()
  # A lit scene: neither black nor white on average.
  if(mean LESS 0.05 OR mean GREATER 0.95)
    message(FATAL_ERROR "render.${ext} has a mean of ${mean}")
  endif()
endforeach()

# The floor in the shadow under the sphere keeps light: the lamps' shadow darkness leaves a fifth of
# theirs, and the ambient reaches it. A render without either showed black pixels there.
find_program(CONVERT convert)
if(NOT CONVERT)
  message(FATAL_ERROR "ImageMagick's convert is missing; scripts/setup installs it")
endif()
execute_process(COMMAND ${CONVERT} ${OUT}/render.bmp -crop 8x3+30+43 +repage -colorspace Gray -format "%[fx:minima]" info:
                RESULT_VARIABLE rc OUTPUT_VARIABLE darkest ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the shadow under the sphere could not be measured")
endif()
if(darkest LESS 0.15)
  message(FATAL_ERROR "the shadow under the sphere is black (darkest ${darkest})")
endif()

# Every written file is byte for byte the one kept in the core's test data: work on the trace's speed
# must not move a pixel, nor a byte of any format written from them.
set(KEPT ${OUT}/kept)
file(ARCHIVE_EXTRACT INPUT ${REFERENCE} DESTINATION ${KEPT})
foreach(ext jpg tga bmp tif tiff)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/render.${ext} ${KEPT}/render.${ext}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "render.${ext} differs from the kept ${REFERENCE}")
  endif()
endforeach()
