# Helpers shared by the subsystem folders.

set(PELVAR_ALL_LIBS "" CACHE INTERNAL "")

# pelvar_library(<folder> [LIBS <external libraries>...])
# Builds every .cpp of src/<folder> into the static library pelvar_<folder>.
function(pelvar_library folder)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target pelvar_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${ARG_INCLUDES})
    target_link_libraries(${target} PUBLIC Threads::Threads ${ARG_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${ARG_INCLUDES})
    target_link_libraries(${target} INTERFACE Threads::Threads ${ARG_LIBS})
  endif()
  set(PELVAR_ALL_LIBS ${PELVAR_ALL_LIBS} ${target} CACHE INTERNAL "")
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
# test program test_<folder>; each test case runs in its own process.
function(pelvar_test_folder folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/test_tasktable.cpp)
  target_link_libraries(${target} PRIVATE pelvar_testsupport GTest::gtest GTest::gtest_main)
  pelvar_link_all(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    PELVAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PELVAR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "PELVAR_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# pelvar_bench_folder(<folder>): every .cpp of bench/<folder> becomes bench_<folder>.
function(pelvar_bench_folder folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target bench_${folder})
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/test_tasktable.cpp)
  target_link_libraries(${target} PRIVATE pelvar_testsupport benchmark::benchmark benchmark::benchmark_main)
  pelvar_link_all(${target})
endfunction()

# pelvar_fuzz_target(<name>): with PELVAR_FUZZ (clang), tests/<folder>/<name>.cpp,
# which defines LLVMFuzzerTestOneInput, becomes the libFuzzer program <name>
# and a short run of it the test <name>_short. Without it the same file is
# part of the folder's test program, whose tests feed it seeds and mutations.
function(pelvar_fuzz_target name)
  if(NOT PELVAR_FUZZ)
    return()
  endif()
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${PROJECT_SOURCE_DIR}/tests/support/test_tasktable.cpp)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/support)
  pelvar_link_all(${name})
  add_test(NAME ${name}_short COMMAND ${name} -runs=200000 -seed=1 -max_len=70000)
endfunction()
