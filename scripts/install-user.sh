#!/usr/bin/env bash
# Installs Dantrel for the current user under ~/.local (or DANTREL_PREFIX) and
# makes it the handler of dantrel:// and velmora:// links: builds the program,
# installs it with its icons and desktop entry, refreshes the desktop
# database and registers both schemes with xdg-mime.
#   scripts/install-user.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${DANTREL_BUILD_DIR:-$root/build}"
prefix="${DANTREL_PREFIX:-$HOME/.local}"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "install-user.sh: no build in $build_dir; run scripts/setup.sh first" >&2
  exit 1
fi

cmake --build "$build_dir" --target dantrel
cmake --install "$build_dir" --prefix "$prefix"

applications="$prefix/share/applications"
# The entry's name before it took the reverse-DNS one the portals need.
rm -f "$applications/dantrel.desktop"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$applications"
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache --quiet "$prefix/share/icons/hicolor" || true
fi
xdg-mime default com.dantrel.Dantrel.desktop x-scheme-handler/dantrel
xdg-mime default com.dantrel.Dantrel.desktop x-scheme-handler/velmora

echo "Installed $prefix/bin/dantrel; dantrel:// and velmora:// links now open Dantrel."
