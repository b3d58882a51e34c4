# Included by ctest (see DantrelTestSuites.cmake): lists the suites of one
# test program with --gtest_list_tests, writes an add_test() per suite into
# DANTREL_SUITES_FILE when the program is newer than that file, and reads it.

if(NOT EXISTS "${DANTREL_SUITES_PROGRAM}")
  add_test("${DANTREL_SUITES_PREFIX}NOT_BUILT" "${DANTREL_SUITES_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${DANTREL_SUITES_FILE}" OR "${DANTREL_SUITES_PROGRAM}" IS_NEWER_THAN "${DANTREL_SUITES_FILE}")
  execute_process(
    COMMAND "${DANTREL_SUITES_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result
    TIMEOUT 60)
  if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "Could not list the tests of ${DANTREL_SUITES_PROGRAM} (${listing_result}):\n"
                        "${listing}${listing_errors}")
  endif()

  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  foreach(line IN LISTS lines)
    # A suite line starts in the first column: "Suite." or "Prefix/Suite/0.  # TypeParam = ...".
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(content "set(DANTREL_LISTED_SUITES [==[${suites}]==])\n")
  foreach(suite IN LISTS suites)
    set(name "${DANTREL_SUITES_PREFIX}${suite}")
    string(APPEND content
      "add_test([==[${name}]==] [==[${DANTREL_SUITES_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${DANTREL_SUITES_TIMEOUT}")
    if(DANTREL_SUITES_ENVIRONMENT)
      string(APPEND content " ENVIRONMENT [==[${DANTREL_SUITES_ENVIRONMENT}]==]")
    endif()
    string(APPEND content ")\n")
  endforeach()
  file(WRITE "${DANTREL_SUITES_FILE}" "${content}")
endif()

include("${DANTREL_SUITES_FILE}")
# Every suite needs the program's fixture, and some one of their own too.
foreach(suite IN LISTS DANTREL_LISTED_SUITES)
  set(fixtures ${DANTREL_SUITES_FIXTURES})
  foreach(pair IN LISTS DANTREL_SUITES_SUITE_FIXTURES)
    if(pair MATCHES "^([^=]+)=(.+)$" AND CMAKE_MATCH_1 STREQUAL suite)
      list(APPEND fixtures "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(fixtures)
    set_tests_properties("${DANTREL_SUITES_PREFIX}${suite}" PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
endforeach()
if(DANTREL_SUITES_COST)
  foreach(suite IN LISTS DANTREL_LISTED_SUITES)
    set_tests_properties("${DANTREL_SUITES_PREFIX}${suite}" PROPERTIES COST "${DANTREL_SUITES_COST}")
  endforeach()
endif()
foreach(suite IN LISTS DANTREL_SUITES_SERIAL)
  set_tests_properties("${DANTREL_SUITES_PREFIX}${suite}" PROPERTIES RUN_SERIAL TRUE)
endforeach()
