#!/usr/bin/env bash
# Runs a command with the services the tests need: an X server, a D-Bus
# session with an unlocked keyring and a PulseAudio server with a test
# microphone. Every one is this run's own, started afresh even when the
# machine has one running, with its sockets in a private folder and a display
# number the X server claims itself, so two runs side by side share nothing.
# Stops what it started, and every process left that carries its runtime
# folder (what the bus activated, what a test left), and exits with the
# command's status.
#   scripts/with-test-services.sh build/VelmoraCoreTests --gtest_filter='Pulse*'
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi

state_dir="$(mktemp -d "${TMPDIR:-/tmp}/dantrel-services-XXXXXX")"
chmod 700 "$state_dir"
started_pids=()

# The processes, other than this script, that carry this run's runtime
# folder in their environment: whatever the services and the command
# started, directly or through the bus, and left running.
session_processes() {
  local self="$BASHPID" pid candidates
  [ -n "${XDG_RUNTIME_DIR:-}" ] || return 0
  # The search's own processes carry the folder too; gone once it ends.
  candidates="$(grep -lzxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" /proc/[0-9]*/environ 2>/dev/null |
    sed -e 's|^/proc/||' -e 's|/environ$||')" || true
  for pid in $candidates; do
    if [ "$pid" != "$$" ] && [ "$pid" != "$self" ] && [ -e "/proc/$pid" ]; then echo "$pid"; fi
  done
}

cleanup() {
  local pid left
  for pid in "${started_pids[@]}"; do
    kill "$pid" >/dev/null 2>&1 || true
  done
  for pid in "${started_pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" >/dev/null 2>&1 || true
  done
  left="$(session_processes)"
  if [ -n "$left" ]; then
    # shellcheck disable=SC2086
    kill $left >/dev/null 2>&1 || true
    for _ in $(seq 50); do
      left="$(session_processes)"
      [ -n "$left" ] || break
      sleep 0.1
    done
    # shellcheck disable=SC2086
    [ -z "$left" ] || kill -9 $left >/dev/null 2>&1 || true
  fi
  rm -rf "$state_dir"
}
trap cleanup EXIT

wait_for() { # description, attempts of 0.1 s, command...
  local description="$1" attempts="$2"
  shift 2
  for _ in $(seq "$attempts"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "with-test-services.sh: $description did not come up" >&2
  return 1
}

# The desktop this script may run in is not the tests' one: its compositor,
# bus and sound server stay out of reach.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XAUTHORITY PULSE_SERVER PULSE_RUNTIME_PATH \
  PULSE_STATE_PATH DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

# Runtime folder for the session services started here.
export XDG_RUNTIME_DIR="$state_dir/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# X server. Xvfb takes the first display number no other server holds (the
# claim is its socket and lock file, made atomically) and writes it once it
# listens. It never resets: a server that resets when its last client leaves
# refuses, for that moment, the client that connects next.
display_file="$state_dir/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
  3>"$display_file" >"$state_dir/xvfb.log" 2>&1 &
started_pids+=("$!")
display_named() { grep -q '^[0-9][0-9]*$' "$display_file"; }
wait_for "Xvfb" 600 display_named
export DISPLAY=":$(cat "$display_file")"
wait_for "Xvfb on $DISPLAY" 300 xdpyinfo

# D-Bus session bus.
bus_socket="$state_dir/bus"
# The bus reads a configuration of its own: only the services the tests
# start on it are activatable (the accessibility bus, the keyring, dconf),
# so a program merely installed on the machine, such as the desktop
# portal, never starts here and no test waits on it. The portal tests run
# the portal on buses of their own.
bus_services="$state_dir/bus-services"
mkdir -p "$bus_services"
IFS=: read -r -a data_dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for service in org.a11y.Bus ca.desrt.dconf org.freedesktop.secrets org.gnome.keyring \
               org.gnome.keyring.PrivatePrompter org.gnome.keyring.SystemPrompter; do
  for data_dir in "${data_dirs[@]}"; do
    if [ -f "$data_dir/dbus-1/services/$service.service" ]; then
      ln -s "$data_dir/dbus-1/services/$service.service" "$bus_services/$service.service"
      break
    fi
  done
done
cat >"$state_dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$bus_socket</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$bus_services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <!-- The session bus's limits, far above the built-in ones. -->
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_incoming_unix_fds">250000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_outgoing_unix_fds">250000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="pending_fd_timeout">150000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_pending_service_starts">10000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
EOF
dbus-daemon --config-file="$state_dir/bus.conf" --nofork >"$state_dir/dbus.log" 2>&1 &
started_pids+=("$!")
export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_socket"
wait_for "the D-Bus session bus" 300 dbus-send --session --dest=org.freedesktop.DBus \
  --type=method_call --print-reply /org/freedesktop/DBus org.freedesktop.DBus.ListNames

# Secret Service: gnome-keyring with an unlocked login keyring of its own.
keyring_home="$state_dir/keyring"
mkdir -p "$keyring_home"
(
  export XDG_DATA_HOME="$keyring_home"
  printf 'dantrel-test' | gnome-keyring-daemon --unlock --components=secrets \
    >"$state_dir/keyring.env" 2>"$state_dir/keyring.log"
)
keyring_pid="$(sed -n 's/^GNOME_KEYRING_PID=//p' "$state_dir/keyring.env")"
if [ -n "$keyring_pid" ]; then started_pids+=("$keyring_pid"); fi
wait_for "gnome-keyring" 300 dbus-send --session --dest=org.freedesktop.secrets \
  --type=method_call --print-reply /org/freedesktop/secrets org.freedesktop.DBus.Peer.Ping

# PulseAudio with a null sink whose monitor is remapped into a microphone.
pulse_dir="$state_dir/pulse"
mkdir -p "$pulse_dir"
export PULSE_RUNTIME_PATH="$pulse_dir"
export PULSE_STATE_PATH="$pulse_dir"
export PULSE_SERVER="unix:$pulse_dir/native"
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit=yes --disable-shm=yes \
  -n --load="module-native-protocol-unix socket=$pulse_dir/native auth-anonymous=1" \
  --load="module-always-sink" >"$state_dir/pulse.log" 2>&1 &
started_pids+=("$!")
wait_for "PulseAudio" 300 pactl info
pactl load-module module-null-sink sink_name=dantrel_test_sink \
  sink_properties=device.description=Dantrel_Test_Sink >/dev/null
pactl load-module module-remap-source source_name=dantrel_test_mic \
  master=dantrel_test_sink.monitor source_properties=device.description=Dantrel_Test_Microphone \
  >/dev/null
pactl set-default-sink dantrel_test_sink
pactl set-default-source dantrel_test_mic

export DANTREL_TEST_SINK=dantrel_test_sink
# What the real-speech tests fetch once per machine (the reference
# recognizers' Python environment, the model hub's Whisper weights) is kept
# outside the clone, beside the user's other caches.
export DANTREL_TEST_CACHE="${DANTREL_TEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dantrel-tests}"
export DANTREL_TEST_MICROPHONE=dantrel_test_mic
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
# whisper.cpp's OpenMP workers spin while waiting by default; with several test
# programs running side by side that spinning starves everyone.
export OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}"

status=0
"$@" || status=$?
exit "$status"
