# ov_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>] [PROPERTIES <name> <value>...])
# One GoogleTest program, each of its tests registered with CTest as a process of its own, so the
# process-wide state of a library never leaks from one test into the next. The shared test main gives
# every process a fresh registry file and drive folder. PROPERTIES are further test properties of
# every test of the program (a fixture it needs, say).
function(ov_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
endfunction()
