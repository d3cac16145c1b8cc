# ov_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>] [PROPERTIES <name> <value>...]
#             [ALONE <suite>...])
# One GoogleTest program. Each of its suites is registered with CTest as a process of its own
# (OvTestSuites.cmake, run when the program is linked), so the process-wide state of a library never
# leaks from one fixture into the next, and a process is started once per fixture, not once per case.
# A case that needs a process of its own asks for one with OV_TEST_IN_FRESH_PROCESS(). The shared
# test main gives every process a fresh registry file and drive folder. TIMEOUT is a case's time;
# PROPERTIES are further test properties of every suite of the program (a fixture it needs, say).
# The cases of the suites named in ALONE run each in a process of its own: they change state of the
# process that a later case could not undo.
function(ov_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES;ALONE" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ov_test_main ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/src)
  ov_build_paths(${name} OV_TEST_DATA_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/data)
  # The tests' own sources are compiled without optimisation: they are most of what the build
  # compiles, optimising them costs twice the time of the rest, and their run time is the code under
  # test, which keeps the build's optimisation.
  target_compile_options(${name} PRIVATE -O0)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D OUT=${suites_file}
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D TIMEOUT=${T_TIMEOUT} "-DPROPS=${T_PROPERTIES}" "-DALONE=${T_ALONE}"
            -P ${PROJECT_SOURCE_DIR}/cmake/OvTestSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${suites_file}\")\n"
    "  include(\"${suites_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
