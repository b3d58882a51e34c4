#!/usr/bin/env bash
# Places the pinned whisper.cpp 1.8.5 source tree in third_party/whisper.cpp.
# The sources come from the PyPI source distribution of pywhispercpp 1.5.1,
# which carries them under whisper.cpp/; the archive is checked against its
# known SHA-256 before anything is unpacked, and nothing in it is ever run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="$root/third_party/whisper.cpp"
archive_name="pywhispercpp-1.5.1.tar.gz"
url="https://files.pythonhosted.org/packages/9f/35/610787a277e177e6b7983277a35a2969c0876b46c0d889bc6a0c4b4ac4a7/$archive_name"
sha256="5df897e5dd9d9f16804fc937bd85b9f5880a0b29a55f8843585e0e03d76195e5"
stamp="$target/.dantrel-source"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sha256" ]; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

archive="$work/$archive_name"
if ! curl --fail --silent --show-error --location --retry 3 --max-time 600 -o "$archive" "$url"; then
  echo "could not download the whisper.cpp sources from $url" >&2
  exit 1
fi

actual="$(sha256sum "$archive" | cut -d' ' -f1)"
if [ "$actual" != "$sha256" ]; then
  echo "whisper.cpp source archive failed its integrity check" >&2
  echo "  expected $sha256" >&2
  echo "  got      $actual" >&2
  exit 1
fi

tar -xzf "$archive" -C "$work" "pywhispercpp-1.5.1/whisper.cpp"
rm -rf "$target"
mkdir -p "$(dirname "$target")"
mv "$work/pywhispercpp-1.5.1/whisper.cpp" "$target"
echo "$sha256" > "$stamp"
echo "whisper.cpp sources placed in $target"
