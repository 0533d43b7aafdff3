# Run after a unit-test program is built (cmake -P): lists its cases and
# writes one CTest test per test suite. The program's main
# (tests/support/test_main.cpp) runs the suite's cases one after another,
# each in a process forked fresh, so that one program start under the
# sanitizers serves the suite; gtest reports every case by name in the
# test's output, and a failing case names itself there.
#
#   -D EXE=<test program> -D OUT=<file of add_test lines> -D LABEL=<label>
#   -D PREFIX=<folder> -D WORKDIR=<working directory> -D ENVIRONMENT=<NAME=value>
#
# The test is named <folder>:<suite> (two programs may have a suite of the
# same name).
#
# With -D EACH_CASE=ON (the program tests, each case a whole unit started as
# a process) every case is a CTest test of its own, named Suite.Case, so
# that they spread over the cores; a suite whose cases share one started unit
# (PELVAR_TEST_ONE_PROCESS_SUITE, listed by the program's
# --pelvar_one_process_suites) stays one test, <folder>:<suite>. The cases of
# a suite listed by --pelvar_alone_suites (PELVAR_TEST_ALONE_SUITE) are
# RUN_SERIAL: no other test runs beside them.
cmake_minimum_required(VERSION 3.25)

# Listing the cases is no test of the program: the leak check a sanitized
# program makes at its end (it reads all the program's memory, about a
# processor second for a test program) is left out.
if("$ENV{ASAN_OPTIONS}" STREQUAL "")
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
endif()

execute_process(
  COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
endif()

# The suites the program lists for the option, one a line, as a list.
function(suites_listed option out)
  execute_process(
    COMMAND "${EXE}" ${option}
    WORKING_DIRECTORY "${WORKDIR}"
    OUTPUT_VARIABLE listed
    RESULT_VARIABLE status
    TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${EXE} ${option} failed (${status})")
  endif()
  string(STRIP "${listed}" listed)
  string(REPLACE "\n" ";" listed "${listed}")
  set(${out} "${listed}" PARENT_SCOPE)
endfunction()

# Program cases that record and then play back a minute of pings through
# the whole unit: a loaded 2-core machine takes them near ctest's default
# 300 s, so they have a limit of their own.
set(long_cases "RecordApp.RecordedPingsPlayBackBothWays")
set(one_process "")
set(alone "")
if(EACH_CASE)
  suites_listed(--pelvar_one_process_suites one_process)
  suites_listed(--pelvar_alone_suites alone)
endif()

# "Suite." (or "Prefix/Suite.  # TypeParam = ...") opens a suite; "  Case"
# lines follow it.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    else()
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    endif()
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    set(case_name "${CMAKE_MATCH_1}")
    if(NOT case_name MATCHES "^DISABLED_")
      math(EXPR count_${suite} "${count_${suite}} + 1")
      list(APPEND cases_${suite} "${case_name}")
    endif()
  endif()
endforeach()

set(text "")
foreach(suite IN LISTS suites)
  if(count_${suite} EQUAL 0)
    continue()
  endif()
  if(EACH_CASE AND NOT suite IN_LIST one_process)
    # Without a TIMEOUT of its own: ctest's --timeout holds. A case of a
    # suite that needs the machine to itself runs with no test beside it.
    set(serial "")
    if(suite IN_LIST alone)
      set(serial " RUN_SERIAL TRUE")
    endif()
    foreach(case_name IN LISTS cases_${suite})
      set(extra "${serial}")
      if("${suite}.${case_name}" IN_LIST long_cases)
        string(APPEND extra " TIMEOUT 600")
      endif()
      string(APPEND text
        "add_test([==[${suite}.${case_name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.${case_name}]==])\n"
        "set_tests_properties([==[${suite}.${case_name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
        " ENVIRONMENT [==[${ENVIRONMENT}]==] LABELS [==[${LABEL}]==]${extra})\n")
    endforeach()
    continue()
  endif()
  # A hung case is stopped by the program after 300 s; the suite as a whole
  # gets the sum of its cases' usual times and then some, a suite of
  # program tests 300 s a case, as each would have alone.
  if(EACH_CASE)
    math(EXPR timeout "300 * ${count_${suite}}")
  else()
    math(EXPR timeout "300 + 30 * ${count_${suite}}")
  endif()
  string(APPEND text
    "add_test([==[${PREFIX}:${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${PREFIX}:${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
    " ENVIRONMENT [==[${ENVIRONMENT}]==] LABELS [==[${LABEL}]==] TIMEOUT ${timeout})\n")
endforeach()
file(WRITE "${OUT}" "${text}")
