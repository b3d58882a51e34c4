# dantrel_add_test_suites(<program> [PREFIX <prefix>] [TIMEOUT <seconds>]
#                         [ENVIRONMENT <VAR=value>...] [SERIAL <suite>...]
#                         [FIXTURES <fixture>] [SUITE_FIXTURES <suite>=<fixture>...]
#                         [COST <weight>])
#
# Registers one CTest test per GoogleTest suite of <program>: the suite's tests
# run in one process (--gtest_filter=<suite>.*), so a run pays for a process
# start per suite instead of per test. The suites are listed when ctest runs
# (inside the environment scripts/test.sh prepares), not at build time, and
# listed again whenever the program changes. A failing suite's output names
# each failing test. The SERIAL suites run alone, after the parallel ones:
# those that drive the real program end to end through the shared sound
# server and a compositor of their own. With FIXTURES, every suite needs that
# CTest fixture's setup tests to have passed first; SUITE_FIXTURES adds a
# fixture to one suite only (name the pair again for another fixture), so the
# program's other suites do not wait for its setup. COST weights the suites
# for CTest's order: the heaviest start first, so a run does not end on a few
# long suites with the other processors idle.
function(dantrel_add_test_suites program)
  cmake_parse_arguments(arg "" "PREFIX;TIMEOUT;FIXTURES;COST" "ENVIRONMENT;SERIAL;SUITE_FIXTURES" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${program}_suites_include.cmake")
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT "
set(DANTREL_SUITES_PROGRAM \"$<TARGET_FILE:${program}>\")
set(DANTREL_SUITES_FILE \"${suites_file}\")
set(DANTREL_SUITES_PREFIX \"${arg_PREFIX}\")
set(DANTREL_SUITES_TIMEOUT \"${arg_TIMEOUT}\")
set(DANTREL_SUITES_ENVIRONMENT \"${arg_ENVIRONMENT}\")
set(DANTREL_SUITES_SERIAL \"${arg_SERIAL}\")
set(DANTREL_SUITES_FIXTURES \"${arg_FIXTURES}\")
set(DANTREL_SUITES_SUITE_FIXTURES \"${arg_SUITE_FIXTURES}\")
set(DANTREL_SUITES_COST \"${arg_COST}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/DantrelListTestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
