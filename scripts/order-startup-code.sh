#!/usr/bin/env bash
# Lists the program's functions that run from its launch until it idles in
# the tray, into Sources/Velmora/App/StartupSymbols.txt: the linker places
# them side by side at the front of the code, so the idle program keeps a few
# hundred kilobytes of its code resident instead of most of it (the kernel
# maps code in 64 KB windows around every page it runs).
#
# Run it after changes that move what the launch runs, then rebuild and
# compare with bench/TrayLaunchBenchmark. A list that has gone stale costs
# memory, never correctness: names that no longer exist are passed over.
#
# Needs valgrind, and a build with the benchmarks (default: ./build).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
list="$root/Sources/Velmora/App/StartupSymbols.txt"

command -v valgrind >/dev/null || { echo "valgrind is needed: apt install valgrind" >&2; exit 1; }
[[ -x "$build/dantrel" && -x "$build/bench/TrayLaunchBenchmark" ]] ||
  { echo "build the program and the benchmarks first: cmake --build $build --target all benchmarks" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The benchmark launches this in the program's place and ends it with
# SIGTERM once it idles: the profile is written at that moment, so what the
# program runs to quit is left out.
cat >"$work/traced-dantrel" <<EOF
#!/usr/bin/env bash
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.%p" --dump-instr=no \\
  --demangle=no "$build/dantrel" "\$@" &
child=\$!
trap 'callgrind_control --dump=idle "\$child" >/dev/null; kill -TERM "\$child"' TERM
wait "\$child"; wait "\$child" 2>/dev/null || true
EOF
chmod +x "$work/traced-dantrel"

DANTREL_BENCH_FORMER_PROGRAM="$work/traced-dantrel" "$build/bench/TrayLaunchBenchmark" \
  --benchmark_filter='^BM_FormerDantrel/' >"$work/benchmark.log" 2>&1 ||
  { cat "$work/benchmark.log" >&2; exit 1; }

shopt -s nullglob
dumps=("$work"/callgrind.*.1)
((${#dumps[@]})) || { echo "no profile was written at idle" >&2; exit 1; }

# Every function with a cost of its own in the program's object. Callgrind
# names an object or function once, as "(id) name", and by "(id)" after that.
awk -v program="$build/dantrel" '
  FNR == 1 { delete objects; delete functions; current = "" }
  /^ob=/ || /^cob=/ {
    id = $1; sub(/^c?ob=/, "", id); name = substr($0, index($0, ")") + 2)
    if (name != "" && index($0, ") ")) objects[id] = name
    if ($0 ~ /^ob=/) current = objects[id]
    next
  }
  /^fn=/ || /^cfn=/ {
    id = $1; sub(/^c?fn=/, "", id)
    if (index($0, ") ")) functions[id] = substr($0, index($0, ")") + 2)
    if ($0 ~ /^fn=/ && current == program && functions[id] !~ /^(0x|\(below main\))/) print functions[id]
  }
' "${dumps[@]}" | LC_ALL=C sort -u >"$list"

echo "$(wc -l <"$list") functions listed in ${list#"$root"/}"
