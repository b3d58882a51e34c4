#!/usr/bin/env bash
# Compiles every header under Tests/Support/ on its own, as the first and only
# include of a file, with the flags the build gives the test programs (taken
# from BUILD_DIR/compile_commands.json, without the precompiled header), so a
# header that leans on what its includers happen to include before it fails
# here. Prints each header that does not compile with the compiler's words
# and exits with 1 then. Not part of the build or of CI; run it by hand after
# changing a header there (it takes a minute with 4 jobs).
#
#   scripts/check-test-headers.sh [BUILD_DIR]     # build/ by default
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
jobs="${DANTREL_CHECK_JOBS:-4}"
commands="$build_dir/compile_commands.json"
if [ ! -f "$commands" ]; then
  echo "check-test-headers.sh: no $commands (configure the build first)" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/dantrel-headers-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The compiler and the union of the test programs' include folders and
# definitions, one argument a line; the warnings and the language of the
# build, never its precompiled header, sanitizers or output.
python3 - "$commands" "$root/Tests/" >"$work/flags" <<'EOF'
import json, shlex, sys

entries = [e for e in json.load(open(sys.argv[1])) if e["file"].startswith(sys.argv[2])]
if not entries:
    sys.exit("no test sources in " + sys.argv[1])
compiler = None
flags = []
for entry in entries:
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    compiler = compiler or arguments[0]
    index = 1
    while index < len(arguments):
        argument = arguments[index]
        if argument in ("-isystem", "-I", "-D"):
            argument += arguments[index + 1]
            index += 1
        if argument.startswith("-isystem"):
            argument = "-isystem" + argument[len("-isystem"):]
        if (argument.startswith(("-I", "-D", "-isystem", "-std=", "-W", "-f"))
                and not argument.startswith(("-fsanitize", "-fpch", "-Winvalid-pch"))
                and argument not in flags):
            flags.append(argument)
        index += 1
print(compiler)
for flag in flags:
    if flag.startswith("-isystem") and len(flag) > len("-isystem"):
        print("-isystem")
        print(flag[len("-isystem"):])
    else:
        print(flag)
EOF

export work
find "$root/Tests/Support" -name '*.h' | sort >"$work/headers"
check_one() { # header
  local header="$1" name
  name="$(echo "$header" | md5sum | cut -c1-12)"
  printf '#include "%s"\n' "$header" >"$work/$name.cpp"
  mapfile -t flags <"$work/flags"
  if ! "${flags[0]}" "${flags[@]:1}" -fsyntax-only "$work/$name.cpp" >"$work/$name.log" 2>&1; then
    echo "== ${header#"$root/"} does not compile alone:"
    head -20 "$work/$name.log"
    return 1
  fi
}
export -f check_one
export root
if xargs -a "$work/headers" -P "$jobs" -I{} bash -c 'check_one "$@"' _ {}; then
  echo "Every header of Tests/Support ($(wc -l <"$work/headers")) compiles on its own."
else
  exit 1
fi
