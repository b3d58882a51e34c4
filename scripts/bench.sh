#!/usr/bin/env bash
# Builds the benchmark programs into build/bench/ and runs the ones named, with
# the services the view benchmarks need (display, session bus, sound server).
#   scripts/bench.sh                                   builds every benchmark
#   scripts/bench.sh HistoryListingBenchmark [flags]   builds them, runs one
# Flags after the name go to Google Benchmark (--benchmark_filter=..., ...).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${DANTREL_BUILD_DIR:-$root/build}"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "bench.sh: $build_dir is not configured: run scripts/setup.sh first" >&2
  exit 2
fi
cmake -S "$root" -B "$build_dir" -DDANTREL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target benchmarks

if [ "$#" -gt 0 ]; then
  benchmark="$build_dir/bench/$1"
  shift
  if [ ! -x "$benchmark" ]; then
    echo "bench.sh: no benchmark $(basename "$benchmark") in $build_dir/bench" >&2
    exit 2
  fi
  exec "$root/scripts/with-test-services.sh" "$benchmark" "$@"
fi
