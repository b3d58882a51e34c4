# Runs the smoke run of each benchmark program named, repeated: cmake
# -DBENCHMARK_DIR=<folder> -DBENCHMARKS=<name,name,...> -DREPETITIONS=<n> -P
# RepeatedSmokeRun.cmake. Every program runs, even after one fails; the
# output of those that fail is shown, and the run fails naming them.
foreach(variable IN ITEMS BENCHMARK_DIR BENCHMARKS REPETITIONS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "RepeatedSmokeRun.cmake: ${variable} is not set")
  endif()
endforeach()

string(REPLACE "," ";" names "${BENCHMARKS}")
set(failed)
foreach(name IN LISTS names)
  execute_process(
    COMMAND "${BENCHMARK_DIR}/${name}" --smoke "--benchmark_repetitions=${REPETITIONS}"
    WORKING_DIRECTORY "${BENCHMARK_DIR}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(result STREQUAL "0")
    message(STATUS "${name}: passed, ${REPETITIONS} repetitions")
  else()
    message(STATUS "${name}: failed (${result}):\n${output}")
    list(APPEND failed "${name}")
  endif()
endforeach()

if(failed)
  list(JOIN failed ", " failedNames)
  message(FATAL_ERROR "repeated smoke runs failed: ${failedNames}")
endif()
