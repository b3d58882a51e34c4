#!/usr/bin/env bash
# Installs what Dantrel needs on a Debian 12 machine, fetches the pinned
# third-party sources and builds the program: build/dantrel and the modules it
# opens at run time. scripts/test.sh builds the tests, scripts/bench.sh the
# benchmarks. Safe to run again: every step checks first.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build_type="${DANTREL_BUILD_TYPE:-RelWithDebInfo}"
build_dir="${DANTREL_BUILD_DIR:-$root/build}"

packages=(
  build-essential cmake ninja-build pkg-config clang-format mold lld ccache
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6sql6-sqlite libsqlite3-dev sqlite3
  qt6-qpa-plugins qcoro-qt6-dev adwaita-icon-theme libqt6svg6
  libsecret-1-dev libsecret-tools libpulse-dev libdbus-1-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev ffmpeg
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libsndfile1-dev libicu-dev libcurl4-openssl-dev nlohmann-json3-dev
  libssl-dev libsodium-dev
  libx11-dev libxtst-dev libxi-dev
  libwayland-dev libwayland-bin libxkbcommon-dev
  libtorch-dev libopenblas-dev libkissfft-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xdotool x11-utils x11-xkb-utils openbox xterm dbus dbus-x11 gnome-keyring openssl xdg-desktop-portal
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber stress-ng
  espeak-ng sox curl xdg-utils desktop-file-utils python3 python3-numpy python3-scipy
  python3-venv python3-pip
  sway xwayland qt6-wayland wl-clipboard wtype at-spi2-core foot python3-gi gir1.2-gtk-3.0
  kwin-wayland xdg-desktop-portal-kde qtwayland5 kde-cli-tools libkworkspace5-5
  qml-module-org-kde-kirigami2 qml-module-qtquick-controls2 qml-module-qtquick-templates2
  qml-module-qtquick-layouts qml-module-qtquick-window2 qml-module-qtgraphicaleffects
  mutter xdg-desktop-portal-gnome
  libglib2.0-dev libglib2.0-bin gsettings-desktop-schemas gnome-settings-daemon-common
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing ${#missing[@]} packages: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

"$root/scripts/fetch-whisper.sh"
"$root/scripts/extract-plasma-dialogs.sh"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
cmake --build "$build_dir" --parallel "$(nproc)" --target dantrel_program
