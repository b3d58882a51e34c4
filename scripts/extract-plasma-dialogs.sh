#!/usr/bin/env bash
# The files xdg-desktop-portal-kde draws its "Remote control requested"
# dialog with (plasma-workspace's dialog QML module, its look-and-feel package
# structure and Breeze's look-and-feel package), extracted from Debian's
# .debs into third_party/plasma-dialogs for the KDE tests. Installing
# plasma-workspace instead would upgrade systemd. Safe to run again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="$root/third_party/plasma-dialogs"
marker="$target/usr/lib/x86_64-linux-gnu/qt5/qml/org/kde/plasma/workspace/dialogs/qmldir"
if [ -f "$marker" ]; then
  exit 0
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
(cd "$scratch" && apt-get download plasma-workspace plasma-workspace-data)
mkdir -p "$target.partial"
multiarch=usr/lib/x86_64-linux-gnu/qt5
dpkg-deb --fsys-tarfile "$scratch"/plasma-workspace_*.deb |
  tar -x -C "$target.partial" \
    "./$multiarch/qml/org/kde/plasma/workspace/dialogs" \
    "./$multiarch/qml/org/kde/plasma/lookandfeel" \
    "./$multiarch/plugins/kpackage/packagestructure/plasma_lookandfeel.so"
dpkg-deb --fsys-tarfile "$scratch"/plasma-workspace-data_*.deb |
  tar -x -C "$target.partial" ./usr/share/plasma/look-and-feel/org.kde.breeze.desktop
rm -rf "$target"
mv "$target.partial" "$target"
echo "Extracted the Plasma dialog files into $target"
