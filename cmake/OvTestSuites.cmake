# Run after a test program is linked: lists its tests and writes a CTest file that registers one
# test per GoogleTest suite, run with a filter in a process of its own. Script mode:
#   cmake -D EXE=<program> -D OUT=<file> -D PREFIX=<name prefix> -D TIMEOUT=<seconds per case>
#         -D WORKDIR=<folder> -D PROPS=<name;value;...> -D ALONE=<suite;...> -P OvTestSuites.cmake
# A suite's cases share the process, as the cases of one fixture were written to; a case that needs
# a process of its own asks for it with OV_TEST_IN_FRESH_PROCESS(). A long suite is cut into runs of
# at most `chunk` cases, so that no single run holds up the others at the end of a parallel run.
# The suites named in ALONE keep a process for each case: their cases change state of the process
# that a later case cannot undo (a loaded module, the host application's menus).
cmake_minimum_required(VERSION 3.25)
set(chunk 24)

execute_process(COMMAND "${EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                TIMEOUT 120)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "listing the tests of ${EXE} failed (${rc}):\n${listing}\n${errors}")
endif()

# Protect the characters CMake's list handling would split or swallow.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  (.+)$")
    set(case "${CMAKE_MATCH_1}")
    if(suite STREQUAL "" OR case MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_|/DISABLED_")
      continue()
    endif()
    list(APPEND "cases_${suite}" "${suite}.${case}")
  elseif(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
  endif()
endforeach()

# Quote a value for the generated file.
function(ov_quote out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "$" "\\$" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

set(props "")
foreach(p IN LISTS PROPS)
  ov_quote(q "${p}")
  string(APPEND props " ${q}")
endforeach()
ov_quote(exe "${EXE}")
ov_quote(wd "${WORKDIR}")

set(text "")
foreach(suite IN LISTS suites)
  set(cases ${cases_${suite}})
  list(LENGTH cases count)
  if(count EQUAL 0)
    continue()
  endif()
  if(suite IN_LIST ALONE)
    set(parts ${count})
    set(size 1)
  else()
    math(EXPR parts "(${count} + ${chunk} - 1) / ${chunk}")
    set(size ${chunk})
  endif()
  math(EXPR last "${parts} - 1")
  foreach(part RANGE ${last})
    if(parts EQUAL 1 AND NOT suite IN_LIST ALONE)
      set(name "${PREFIX}${suite}")
      set(filter "${suite}.*")
      set(n ${count})
    else()
      math(EXPR first "${part} * ${size}")
      list(SUBLIST cases ${first} ${size} some)
      list(LENGTH some n)
      list(JOIN some ":" filter)
      if(size EQUAL 1)
        set(name "${PREFIX}${filter}")
      else()
        math(EXPR number "${part} + 1")
        set(name "${PREFIX}${suite}#${number}")
      endif()
    endif()
    # Each case keeps the time it had alone; a hung case still ends the run within a few of them.
    if(n GREATER 5)
      set(n 5)
    endif()
    math(EXPR timeout "${TIMEOUT} * ${n}")
    ov_quote(qname "${name}")
    ov_quote(qfilter "--gtest_filter=${filter}")
    string(APPEND text "add_test(${qname} ${exe} ${qfilter})\n"
                       "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${wd} "
                       "TIMEOUT ${timeout}${props})\n")
  endforeach()
endforeach()

file(WRITE "${OUT}" "${text}")
