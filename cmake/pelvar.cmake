# Helpers shared by the subsystem folders.

set(PELVAR_ALL_LIBS "" CACHE INTERNAL "")

# Most of a source's compile time goes into the standard headers (and, in a
# test, GoogleTest's), not into its own code. With PELVAR_PCH they are
# precompiled twice in all: once for the program's code (pelvar_pch) and
# once more with GoogleTest for the test programs (the support library).
# Every other target reuses one of the two. The plain build keeps it off, so
# that a source missing an include of its own still fails there.
set(PELVAR_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <functional> <map> <memory> <mutex> <string> <thread> <vector>)

function(pelvar_pch_setup)
  if(NOT PELVAR_PCH)
    return()
  endif()
  set(empty ${PROJECT_BINARY_DIR}/pch/pelvar_pch.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// the precompiled standard headers; no code of its own\n")
  endif()
  add_library(pelvar_pch OBJECT ${empty})
  target_precompile_headers(pelvar_pch PRIVATE ${PELVAR_PCH_STD})
endfunction()

# pelvar_use_pch(<target> <owner>): <target> compiles with the headers
# precompiled for <owner> (pelvar_pch or pelvar_testsupport).
function(pelvar_use_pch target owner)
  if(PELVAR_PCH)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

# pelvar_test_code_options(<target>): the tests' own code is built for a
# quick build. It carries no libFuzzer coverage (no test is fuzzed) and,
# with PELVAR_TEST_CODE_O0, no optimisation: most of a test source's compile
# time is GoogleTest's macros, which the optimiser gains little from, and the
# code under test keeps its build type.
function(pelvar_test_code_options target)
  if(PELVAR_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
    # nor the coverage lists, which clang would call unused
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options)
      list(FILTER options EXCLUDE REGEX "^-fsanitize-coverage-")
      set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
    endif()
  endif()
  if(PELVAR_TEST_CODE_O0)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# pelvar_unity(<target> <folder>): with PELVAR_UNITY the sources of the
# target (a library of src/ or a test program of tests/) compile in batches,
# each batch one compile that includes its sources one after the other: the
# program's own headers, which the precompiled ones do not hold, are read,
# and the inline code they share is built, once a batch instead of once a
# source. The plain build keeps it off, so that it still compiles each
# source alone. Two sources of one folder that each keep a name of the same
# spelling to themselves (a static function, a constant in an unnamed
# namespace) cannot share a batch: the later one is listed in
# cmake/unity_skip.cmake and compiles alone.
set(PELVAR_UNITY_BATCH 16 CACHE STRING "Sources per batch with PELVAR_UNITY (0: one batch per folder)")
include(${CMAKE_CURRENT_LIST_DIR}/unity_skip.cmake)
function(pelvar_unity target folder)
  if(NOT PELVAR_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                             UNITY_BUILD_BATCH_SIZE ${PELVAR_UNITY_BATCH})
  set(alone ${PELVAR_UNITY_SKIP_${folder}})
  if(PELVAR_FUZZ)
    # the sources covered in a folder left out and those left out of a covered
    # one (cmake/fuzz_coverage.cmake)
    list(APPEND alone ${PELVAR_COVERAGE_SOURCES_${folder}} ${PELVAR_COVERAGE_SKIP_${folder}})
  endif()
  foreach(name IN LISTS alone)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${name} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# pelvar_library(<folder> [LIBS <external libraries>...])
# Builds every .cpp of src/<folder> into the static library pelvar_<folder>.
function(pelvar_library folder)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target pelvar_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PELVAR_UI_TEXT_DIR} ${ARG_INCLUDES})
    target_link_libraries(${target} PUBLIC Threads::Threads ${ARG_LIBS})
    # the text tables (common/ui_text.h) are generated before any source compiles
    add_dependencies(${target} pelvar_ui_texts)
    pelvar_use_pch(${target} pelvar_pch)
    pelvar_unity(${target} ${folder})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PELVAR_UI_TEXT_DIR} ${ARG_INCLUDES})
    target_link_libraries(${target} INTERFACE Threads::Threads ${ARG_LIBS})
  endif()
  set(PELVAR_ALL_LIBS ${PELVAR_ALL_LIBS} ${target} CACHE INTERNAL "")
endfunction()

# The subsystem libraries that hold code (the static ones), into <var>.
function(pelvar_static_libs var)
  set(libs "")
  foreach(lib IN LISTS PELVAR_ALL_LIBS)
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      list(APPEND libs ${lib})
    endif()
  endforeach()
  set(${var} ${libs} PARENT_SCOPE)
endfunction()

# Links every subsystem library into <target> as one group, so that the
# libraries may call each other in any direction.
function(pelvar_link_all target)
  set(group "")
  foreach(lib IN LISTS PELVAR_ALL_LIBS)
    get_target_property(kind ${lib} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      list(APPEND group ${lib})
    else()
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
  list(JOIN group "," joined)
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
  foreach(lib IN LISTS group)
    # usage requirements (include paths, external libraries) of each library
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_LINK_LIBRARIES>)
  endforeach()
endfunction()

# pelvar_test_folder(<folder>): every .cpp of tests/<folder> becomes the
# test program test_<folder>. Its tests carry the CTest label "unit": one
# CTest test per test suite, each case of it still in a process of its own
# (forked, tests/support/test_main.cpp). Those of tests/app (the whole
# program started as a process) carry "program", one CTest test per case,
# or per suite where the suite's cases share one started unit.
function(pelvar_test_folder folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  add_dependencies(${target} pelvar_ui_texts)
  target_link_libraries(${target} PRIVATE pelvar_tasktable pelvar_test_main pelvar_testsupport GTest::gtest)
  pelvar_test_code_options(${target})
  pelvar_use_pch(${target} pelvar_testsupport)
  pelvar_unity(${target} test_${folder})
  pelvar_link_all(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    PELVAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PELVAR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(folder STREQUAL "app")
    set(label program)
  else()
    set(label unit)
  endif()
  # A program test starts a whole unit: each case is a CTest test of its
  # own, but for the suites whose cases share one started unit.
  set(each_case OFF)
  if(label STREQUAL "program")
    set(each_case ON)
  endif()
  # One test per suite (cmake/gtest_suites.cmake), written after each build.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${suites_file} -D LABEL=${label} -D PREFIX=${folder}
            -D EACH_CASE=${each_case}
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D ENVIRONMENT=PELVAR_SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${suites_file}]==])\n  include([==[${suites_file}]==])\n"
    "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# pelvar_bench_folder(<folder>): every .cpp of bench/<folder> becomes bench_<folder>.
function(pelvar_bench_folder folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target bench_${folder})
  add_executable(${target} ${sources})
  add_dependencies(${target} pelvar_ui_texts)
  target_link_libraries(${target} PRIVATE pelvar_tasktable pelvar_bench_main pelvar_testsupport benchmark::benchmark)
  if(PELVAR_TEST_CODE_O0 AND PELVAR_TESTS)
    # The test build only keeps the benchmarks building (they are measured
    # in a Release build): their own code compiles as the tests' does.
    pelvar_use_pch(${target} pelvar_testsupport)
    pelvar_test_code_options(${target})
  else()
    pelvar_use_pch(${target} pelvar_pch)
  endif()
  # The test build compiles the benchmarks too (they are run from a Release
  # build), in batches as the tests are.
  pelvar_unity(${target} bench_${folder})
  pelvar_link_all(${target})
  if(NOT TARGET bench_all)
    add_custom_target(bench_all)
  endif()
  add_dependencies(bench_all ${target})
  if(PELVAR_BENCH_APART)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# pelvar_add_fuzzer(<name> <source> <libraries>...): a libFuzzer target of
# fuzz/<folder>, linked with the given subsystem libraries as one group and
# with the fuzz heap (exact-size blocks the sanitizers can see). Its seed
# inputs are fuzz/<folder>/corpus/<name>. The code it fuzzes carries
# libFuzzer's coverage where cmake/fuzz_coverage.cmake lists its folder or
# its sources: a target for code elsewhere adds that there.
#  - With PELVAR_FUZZ (clang): the fuzzer <name>, part of the target fuzz_all,
#    and the test fuzz.<name> (label "fuzz") that runs it for
#    PELVAR_FUZZ_SECONDS; with PELVAR_TESTS too, the test fuzz.<name>.replay
#    (label "unit") in which the fuzzer runs its seed inputs once and stops.
#  - Otherwise, with PELVAR_TESTS: <name>_replay, the same target driven by a
#    replay of its seed inputs, and the test fuzz.<name>.replay.
set(PELVAR_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz target runs as a test")
function(pelvar_add_fuzzer name source)
  set(libs ${ARGN})
  if(PELVAR_UNITY)
    # A batch holds a folder's sources that a target did not ask for, and so
    # what they call: every library is offered (only what is called links).
    pelvar_static_libs(libs)
  endif()
  list(JOIN libs "," joined)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set(support pelvar_fuzz_heap pelvar_tasktable)
  if(PELVAR_FUZZ)
    add_executable(${name} ${source})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(target ${name})
    if(NOT TARGET fuzz_all)
      add_custom_target(fuzz_all)
    endif()
    add_dependencies(fuzz_all ${name})
    # New inputs go to a folder of the build; the seeds stay as they are.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus_${name})
    file(MAKE_DIRECTORY ${work})
    # An input's time-out is wall time: on a machine that gives the fuzzer a
    # hundredth of a core, a quick input can take seconds; one minute still
    # tells a loop that never ends.
    add_test(NAME fuzz.${name}
             COMMAND ${name} -max_total_time=${PELVAR_FUZZ_SECONDS} -timeout=60 -rss_limit_mb=2048
                     -print_final_stats=1 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}- ${work} ${corpus})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
    if(PELVAR_TESTS)
      # -runs=0: every seed input is run once, then the fuzzer stops.
      add_test(NAME fuzz.${name}.replay
               COMMAND ${name} -runs=0 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-replay- ${corpus})
      set_tests_properties(fuzz.${name}.replay PROPERTIES LABELS unit)
    endif()
  elseif(PELVAR_TESTS)
    set(target ${name}_replay)
    add_executable(${target} ${source} ${PROJECT_SOURCE_DIR}/fuzz/support/fuzz_replay.cpp)
    add_test(NAME fuzz.${name}.replay COMMAND ${target} ${corpus})
    set_tests_properties(fuzz.${name}.replay PROPERTIES LABELS unit)
  else()
    return()
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/fuzz/support)
  pelvar_use_pch(${target} pelvar_pch)
  target_link_libraries(${target} PRIVATE ${support} "$<LINK_GROUP:RESCAN,${joined}>")
  foreach(lib IN LISTS libs)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_LINK_LIBRARIES>)
  endforeach()
endfunction()
