#!/usr/bin/env bash
# Builds the test programs and the benchmarks (beside the program
# scripts/setup.sh built), then runs the whole test suite with the services it
# needs and exits with ctest's status. The suite runs each benchmark once in
# its smoke form (label benchmark), so one that no longer builds, starts or
# reaches its anchor fails it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${DANTREL_BUILD_DIR:-$root/build}"
# Two tests more than processors: many tests spend most of their time
# waiting (on a window, a child process, speech played in real time), and on
# a small machine those waits would otherwise hold a processor's place.
jobs="${DANTREL_TEST_JOBS:-$(($(nproc) + 2))}"

targets=(all)
if grep -q '^DANTREL_BUILD_BENCHMARKS:BOOL=ON$' "$build_dir/CMakeCache.txt" &&
   grep -q '^DANTREL_BUILD_TESTS:BOOL=ON$' "$build_dir/CMakeCache.txt"; then
  targets+=(benchmarks)
fi
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"
cd "$build_dir"
exec "$root/scripts/with-test-services.sh" ctest --output-on-failure --parallel "$jobs" --timeout 600
