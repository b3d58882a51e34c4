#!/usr/bin/env bash
# Builds one fuzz target of fuzz/ with clang 16 and the fuzzer, address and
# undefined-behaviour sanitizers into build-fuzz/, then runs it for SECONDS
# over its seeds (fuzz/corpus/TARGET) and dictionary (fuzz/dict/TARGET.dict).
# What it learns stays in build-fuzz/corpus/TARGET; inputs that crash, hang
# or leak land in build-fuzz/findings/TARGET/. Options after SECONDS go to
# libFuzzer (-max_len=400000, -jobs=4, ...). Exits with 1 when it found
# something. Installs clang 16 with apt when it is missing; the ordinary
# build and CI never need it.
#
#   scripts/fuzz.sh LegacyPreferences 600
#   scripts/fuzz.sh list        # the targets
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${DANTREL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${DANTREL_FUZZ_JOBS:-$(nproc)}"

targets() {
  find "$root/fuzz" -maxdepth 1 -name '*Fuzzer.cpp' -printf '%f\n' | sed 's/Fuzzer\.cpp$//' | sort
}

if [ "${1:-}" = "list" ]; then
  targets
  exit 0
fi
if [ "$#" -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options]  (scripts/fuzz.sh list names the targets)" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2
if ! targets | grep -qx "$target"; then
  echo "No fuzz target $target; there are: $(targets | tr '\n' ' ')" >&2
  exit 2
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in clang-16 libclang-rt-16-dev; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing ${#missing[@]} packages: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$root/fuzz" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 "${launcher[@]}"
fi
cmake --build "$build_dir" --parallel "$jobs" --target "${target}Fuzzer"

corpus="$build_dir/corpus/$target"
findings="$build_dir/findings/$target"
mkdir -p "$corpus" "$findings"
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$findings/")
if [ -f "$root/fuzz/dict/$target.dict" ]; then
  options+=(-dict="$root/fuzz/dict/$target.dict")
fi
seeds=("$root/fuzz/corpus/$target")
if [ -d "$root/fuzz/reproducers/$target" ]; then
  seeds+=("$root/fuzz/reproducers/$target")
fi

# The readers that take a path write their file in memory where they can.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
log="$build_dir/$target.log"
status=0
# The first folder takes what the run learns; the seeds are only read.
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
  "$build_dir/${target}Fuzzer" "${options[@]}" "$@" "$corpus" "${seeds[@]}" 2>&1 | tee "$log" ||
  status=$?

executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{sum += $1} END {print sum + 0}')"
found="$(find "$findings" -type f | wc -l)"
echo "$target: $executions executions in ${seconds} s, $found findings"
if [ "$found" -gt 0 ] || [ "$status" -ne 0 ]; then
  find "$findings" -type f -printf '  %p\n'
  exit 1
fi
