# whisper.cpp, as the target dantrel::whisper.
#
# By default the pinned sources in third_party/whisper.cpp (placed there by
# scripts/fetch-whisper.sh) are built as static CPU libraries in a build of
# their own. That build is always Release with the vector extensions of this
# machine, so inference stays fast when the project is built for debugging.
# Only what the program decodes with is built: no run-time repacking of Q4, Q8
# weights (the catalog's models are f16 and q5_0, which it never touches).
add_library(dantrel_whisper INTERFACE)
add_library(dantrel::whisper ALIAS dantrel_whisper)

# Every program that decodes also loads the library that chooses the OpenMP
# runtime's waiting policy (Sources/OpenMpWaitPolicy), kept even by a linker
# that drops libraries nothing calls.
set(dantrel_openmp_wait_policy_link
    "-Wl,--push-state,--no-as-needed" dantrel_openmp_wait_policy_first_step "-Wl,--pop-state")

if(DANTREL_SYSTEM_WHISPER)
  find_package(whisper REQUIRED)
  target_link_libraries(dantrel_whisper INTERFACE whisper ${dantrel_openmp_wait_policy_link})
  return()
endif()

set(whisper_source_dir "${PROJECT_SOURCE_DIR}/third_party/whisper.cpp")
if(NOT EXISTS "${whisper_source_dir}/include/whisper.h")
  message(FATAL_ERROR "whisper.cpp sources are missing: run scripts/fetch-whisper.sh (scripts/setup.sh does)")
endif()

include(ExternalProject)
find_package(OpenMP REQUIRED COMPONENTS CXX)

set(whisper_install_dir "${CMAKE_BINARY_DIR}/third_party/whisper")
set(whisper_libraries
    "${whisper_install_dir}/lib/libwhisper.a"
    "${whisper_install_dir}/lib/libggml.a"
    "${whisper_install_dir}/lib/libggml-cpu.a"
    "${whisper_install_dir}/lib/libggml-base.a")

ExternalProject_Add(whisper_cpp
  SOURCE_DIR "${whisper_source_dir}"
  BINARY_DIR "${CMAKE_BINARY_DIR}/third_party/whisper-build"
  INSTALL_DIR "${whisper_install_dir}"
  CMAKE_GENERATOR "${CMAKE_GENERATOR}"
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DBUILD_SHARED_LIBS=OFF
    -DWHISPER_BUILD_TESTS=OFF
    -DWHISPER_BUILD_EXAMPLES=OFF
    -DWHISPER_BUILD_SERVER=OFF
    -DWHISPER_CURL=OFF
    -DWHISPER_SDL2=OFF
    -DGGML_NATIVE=ON
    -DGGML_OPENMP=ON
    -DGGML_CPU_REPACK=OFF
    -DGGML_BLAS=OFF
    -DGGML_CUDA=OFF
    -DGGML_VULKAN=OFF
    -DGGML_METAL=OFF
  BUILD_BYPRODUCTS ${whisper_libraries}
  UPDATE_COMMAND ""
  USES_TERMINAL_BUILD ON)

# The include folder must exist when targets that use it are configured.
file(MAKE_DIRECTORY "${whisper_install_dir}/include")

add_dependencies(dantrel_whisper whisper_cpp)
target_include_directories(dantrel_whisper SYSTEM INTERFACE "${whisper_install_dir}/include")
target_link_libraries(dantrel_whisper INTERFACE ${whisper_libraries} OpenMP::OpenMP_CXX
                      ${dantrel_openmp_wait_policy_link} Threads::Threads m dl)
