# With PELVAR_FUZZ the libraries are compiled once for the tests and the fuzz
# targets alike, and libFuzzer's coverage counters and comparison hooks are
# compiled into what the fuzz targets are about: the code that reads outside
# input (files, cards, the network, serial lines, key scripts), by folder or
# by source. The rest (the kernel, the board stand-ins, drawing, views,
# menus) carries none: there the counters only slowed the unit the program
# tests start (by about a third of its processor time, most of it in the
# view task) and taught the fuzzers nothing they look for.
#
# A new fuzz target whose code lies outside these adds its folder, or its
# sources, here.
set(PELVAR_COVERAGE_FOLDERS
    ais chart chartkit common lakechart motorlink navdata navmanager network nmea pilotbook serial sonar storage terrain)
# Sources of other folders, by folder: each compiles alone (outside the
# unity batches), so that it is covered and its batch neighbours are not.
set(PELVAR_COVERAGE_SOURCE_FOLDERS nav radar sonarview system ui)
set(PELVAR_COVERAGE_SOURCES_nav t_nav_glidra.cpp t_nav_glidra_ftc.cpp t_nav_network.cpp)
set(PELVAR_COVERAGE_SOURCES_radar t_radar_client.cpp t_radar_data.cpp t_radar_server.cpp t_radar_server_clients.cpp
                                  u_radar_server.cpp)
set(PELVAR_COVERAGE_SOURCES_sonarview t_n_history.cpp t_n_history_conf.cpp t_n_history_conf_queue.cpp
                                      t_n_history_mss_state.cpp)
set(PELVAR_COVERAGE_SOURCES_system h_nvram.cpp)
set(PELVAR_COVERAGE_SOURCES_ui t_keyboard_script.cpp)
# Sources of the covered folders left out, by folder, each compiled alone:
# the simulated lake, which draws the simulator's every ping and reads no
# outside input (the simulation record's header it decodes is fixed fields).
set(PELVAR_COVERAGE_SKIP_FOLDERS sonar)
set(PELVAR_COVERAGE_SKIP_sonar s_lake.cpp)

# Writes the lists clang reads (-fsanitize-coverage-allowlist, <out>, and
# -fsanitize-coverage-ignorelist, <ignore>): a source is instrumented when
# its compiled file matches a src: line of the first and none of the second,
# a unity batch of src/<folder> lying in the build's own src/<folder>.
function(pelvar_fuzz_coverage_list out ignore)
  set(lines "# Written by cmake/fuzz_coverage.cmake\n")
  foreach(folder IN LISTS PELVAR_COVERAGE_FOLDERS)
    string(APPEND lines "src:*/src/${folder}/*\n")
  endforeach()
  foreach(folder IN LISTS PELVAR_COVERAGE_SOURCE_FOLDERS)
    foreach(name IN LISTS PELVAR_COVERAGE_SOURCES_${folder})
      string(APPEND lines "src:*/src/${folder}/${name}\n")
    endforeach()
  endforeach()
  # The fuzz targets' own sources.
  string(APPEND lines "src:*/fuzz/*\nsrc:*/tests/*/fuzz_*.cpp\n")
  string(APPEND lines "fun:*\n")
  set(skip "# Written by cmake/fuzz_coverage.cmake\n")
  foreach(folder IN LISTS PELVAR_COVERAGE_SKIP_FOLDERS)
    foreach(name IN LISTS PELVAR_COVERAGE_SKIP_${folder})
      string(APPEND skip "src:*/src/${folder}/${name}\n")
    endforeach()
  endforeach()
  file(WRITE ${out}.new "${lines}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${out}.new ${out})
  file(WRITE ${ignore}.new "${skip}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ignore}.new ${ignore})
endfunction()
