#!/usr/bin/env bash
# Builds the test programs and the benchmarks (beside the program
# scripts/setup.sh built), then runs the whole test suite with the services it
# needs and exits with ctest's status. The suite runs each benchmark once in
# its smoke form (label benchmark), so one that no longer builds, starts or
# reaches its anchor fails it.
#
# With --sanitize it builds the program and the tests instead into
# build-sanitize/ (DANTREL_SANITIZE_BUILD_DIR) with the address and
# undefined-behaviour sanitizers and runs the suite there: the first report
# of either ends its test as failed. Tests labelled not-under-sanitizers
# (they measure memory or ask for allocations the sanitizers refuse) are left
# out. It checks first that every support header of the tests compiles on
# its own. Options after --sanitize go to ctest (-R Suite, -j 4, ...). The
# sanitized build is about twice the ordinary one; CI does not run it.
#
#   scripts/test.sh
#   DANTREL_BUILD_JOBS=6 scripts/test.sh --sanitize -R 'MessageBox|AppStateAgentMode'
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_jobs="${DANTREL_BUILD_JOBS:-$(nproc)}"
# Two tests more than processors: many tests spend most of their time
# waiting (on a window, a child process, speech played in real time), and on
# a small machine those waits would otherwise hold a processor's place.
jobs="${DANTREL_TEST_JOBS:-$(($(nproc) + 2))}"

if [ "${1:-}" = "--sanitize" ]; then
  shift
  build_dir="${DANTREL_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    # Without the vptr check: it needs the type information of every class it
    # sees, which LibTorch's library does not export, so the LibTorch back
    # end would not load.
    sanitizers="-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer"
    # The sanitizers' checks hide from GCC's flow analysis that a value was
    # set: it warns of values that may be used uninitialized where none is.
    compile_flags="$sanitizers -Wno-maybe-uninitialized"
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DDANTREL_BUILD_TESTS=ON -DDANTREL_BUILD_BENCHMARKS=OFF \
      -DCMAKE_C_FLAGS="$compile_flags" -DCMAKE_CXX_FLAGS="$compile_flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
      -DCMAKE_MODULE_LINKER_FLAGS="$sanitizers"
  fi
  cmake --build "$build_dir" --parallel "$build_jobs" --target all
  "$root/scripts/check-test-headers.sh" "$build_dir"
  # halt_on_error for both: a report fails its test even where the test
  # passes otherwise (UBSan of GCC 12 writes to stderr whatever log_path
  # says, and ctest keeps little of a passing test's output). Leaks are not
  # looked for: Qt, fontconfig and the desktop libraries keep what they
  # allocate once until the exit.
  # An allocation too large for any machine throws std::bad_alloc (or gives
  # null) as without the sanitizer, which the tests of such sizes expect.
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:exitcode=86:detect_leaks=0:detect_stack_use_after_return=0:strict_string_checks=0:allocator_may_return_null=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87"
  cd "$build_dir"
  exec "$root/scripts/with-test-services.sh" ctest --output-on-failure --parallel "$jobs" \
    --timeout 1200 --label-exclude not-under-sanitizers "$@"
fi

build_dir="${DANTREL_BUILD_DIR:-$root/build}"
targets=(all)
if grep -q '^DANTREL_BUILD_BENCHMARKS:BOOL=ON$' "$build_dir/CMakeCache.txt" &&
   grep -q '^DANTREL_BUILD_TESTS:BOOL=ON$' "$build_dir/CMakeCache.txt"; then
  targets+=(benchmarks)
fi
cmake --build "$build_dir" --parallel "$build_jobs" --target "${targets[@]}"
cd "$build_dir"
exec "$root/scripts/with-test-services.sh" ctest --output-on-failure --parallel "$jobs" --timeout 600
