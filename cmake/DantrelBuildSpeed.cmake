# How the project keeps its own build fast. Third-party code (whisper.cpp) is
# built on its own terms and never sees these settings.
#
# - Unity builds: the sources of each project target are compiled in batches,
#   so the heavy headers and template instantiations are paid once per batch.
#   Names local to a file (anonymous namespaces, static functions) must
#   therefore not clash inside a batch. A file that includes X11's headers
#   (whose macros, Status, None, Bool, break the Qt headers of the files after
#   it) compiles alone, and so does each file listed in
#   DantrelCompileAlone.cmake, whose local names clash with a neighbour's.
# - Debug information: line tables only by default (backtraces and profilers
#   still name files and lines); DANTREL_DEBUG_INFO=full gives what a debugger
#   needs, none gives nothing.
# - Test and benchmark code is optimised less than the program: it is glue
#   around the libraries, which keep their optimisation level. The test
#   programs themselves time nothing and are not optimised at all; they are
#   compiled in larger batches, since a batch's shared headers and
#   GoogleTest's templates dominate their cost. The support libraries keep
#   -O1: they align and measure whole recordings.
# - The mold linker and the ccache compiler cache are used when installed.

option(DANTREL_UNITY_BUILD "Compile the project's sources in batches" ON)
set(DANTREL_UNITY_BATCH_SIZE 32 CACHE STRING "Sources per unity batch")
set(DANTREL_DEBUG_INFO lines CACHE STRING "Debug information of the project's code: none, lines or full")
set_property(CACHE DANTREL_DEBUG_INFO PROPERTY STRINGS none lines full)
set(DANTREL_TEST_OPTIMIZATION -O1 CACHE STRING "Optimisation level of test support and benchmark code")
set(DANTREL_TEST_PROGRAM_OPTIMIZATION -O0 CACHE STRING "Optimisation level of the test programs")
set(DANTREL_TEST_UNITY_BATCH_SIZE 32 CACHE STRING "Sources per unity batch of a test program")

set(CMAKE_UNITY_BUILD ${DANTREL_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${DANTREL_UNITY_BATCH_SIZE})
# Inside a batch g++ takes every included source for a header, and warns about
# each of its types that uses a file-local one (a coroutine frame holding a
# helper from the anonymous namespace, say): noise in a unity build.
if(DANTREL_UNITY_BUILD)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

if(DANTREL_DEBUG_INFO STREQUAL "none")
  set(dantrel_debug_info_option -g0)
elseif(DANTREL_DEBUG_INFO STREQUAL "lines")
  set(dantrel_debug_info_option -g1)
elseif(DANTREL_DEBUG_INFO STREQUAL "full")
  set(dantrel_debug_info_option "")
else()
  message(FATAL_ERROR "DANTREL_DEBUG_INFO must be none, lines or full, not '${DANTREL_DEBUG_INFO}'")
endif()
# Comes after the build type's own -g on every command line, so it wins.
if(dantrel_debug_info_option)
  add_compile_options(${dantrel_debug_info_option})
endif()

find_program(DANTREL_MOLD_EXECUTABLE mold)
if(DANTREL_MOLD_EXECUTABLE)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold DANTREL_LINKER_MOLD_WORKS)
endif()
if(DANTREL_LINKER_MOLD_WORKS)
  add_link_options(-fuse-ld=mold)
else()
  message(STATUS "mold not found or not usable: linking with the default linker")
endif()

# The cache lives outside the build folder (ccache's own default, under
# ~/.cache), so a fresh clone reuses the objects of an earlier build of the
# same sources. Precompiled headers are cached too, which needs the two
# sloppiness settings.
option(DANTREL_CCACHE "Compile through ccache when it is installed" ON)
find_program(DANTREL_CCACHE_EXECUTABLE ccache)
if(DANTREL_CCACHE AND DANTREL_CCACHE_EXECUTABLE)
  set(dantrel_compiler_launcher
      "${CMAKE_COMMAND}" -E env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "${DANTREL_CCACHE_EXECUTABLE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${dantrel_compiler_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${dantrel_compiler_launcher})
endif()

# dantrel_lower_optimization(<target>): test support and benchmark code.
function(dantrel_lower_optimization target)
  target_compile_options(${target} PRIVATE ${DANTREL_TEST_OPTIMIZATION})
endfunction()

# dantrel_test_program_build(<target>): a program of test suites.
function(dantrel_test_program_build target)
  target_compile_options(${target} PRIVATE ${DANTREL_TEST_PROGRAM_OPTIMIZATION})
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${DANTREL_TEST_UNITY_BATCH_SIZE})
endfunction()

include(DantrelCompileAlone)

# dantrel_unity_exclusions(<target>): takes the files that cannot share a
# batch out of the target's unity batches.
function(dantrel_unity_exclusions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(alone)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE path)
    file(STRINGS "${path}" x11_include REGEX "^#include <X11/" LIMIT_COUNT 1)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
    if(x11_include OR relative IN_LIST dantrel_compile_alone_${target})
      list(APPEND alone "${path}")
    endif()
  endforeach()
  if(alone)
    set_source_files_properties(${alone} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# dantrel_apply_unity_exclusions(<directory>): the above for every compiled
# target of the directory and its subdirectories. Called once, at the end of
# the top-level list file.
function(dantrel_apply_unity_exclusions directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity AND type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      dantrel_unity_exclusions(${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    dantrel_apply_unity_exclusions("${subdirectory}")
  endforeach()
endfunction()
