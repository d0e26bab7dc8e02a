#!/usr/bin/env bash
# Runs the end-to-end suite against a test build: the real program in a real window, under
# Xvfb with openbox as window manager, on a private D-Bus session.
#   tests/e2e/lancer.sh <build folder> [test files…]   (all of tests/e2e/ by default)
set -uo pipefail
cd "$(dirname "$0")/../.."
construction=$(realpath "${1:?build folder}")
shift
fichiers=("$@")
[ ${#fichiers[@]} -gt 0 ] || fichiers=(tests/e2e/)

if [ ! -x "$construction/src/orvanel" ]; then
  echo "e2e: no program in $construction" >&2
  exit 1
fi
# The real program, and the host around the test core for the few cases that ask for it.
export ORVANEL_BINAIRE=$construction/src/orvanel
export ORVANEL_BINAIRE_DOUBLE=$construction/tests/e2e/orvanel_double
export ORVANEL_CONSTRUCTION=$construction

if [ -z "${ORVANEL_E2E_DANS_X:-}" ]; then
  export ORVANEL_E2E_DANS_X=1
  # Held keys repeat after 250 ms, as on most desktops (the X server's own default is 660 ms).
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24 -ardelay 250 -arinterval 33" bash "$0" "$construction" "${fichiers[@]}"
fi

# Inside the X session. The program plays into a null sink: the daemon of scripts/tests.sh,
# or one of our own.
if [ -z "${PULSE_SERVER:-}" ]; then
  source scripts/son_essai.sh
  demarrer_son_essai
  trap arreter_son_essai EXIT
fi

# A window manager first (maximise, minimise and close need one).
openbox >/dev/null 2>&1 &
openbox_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# A private PulseAudio daemon with a null sink "spk" (described "Essai", 48 kHz, the default
# output), for the program's sound and for the tests that play or record it. Its runtime
# folder is our own: parallel runs and developers never meet it.
pulse=$(mktemp -d /tmp/orvanel-e2e-pulse-XXXXXX)
env XDG_RUNTIME_DIR="$pulse" PULSE_RUNTIME_PATH="$pulse/pulse" HOME="$pulse" PULSE_SERVER= \
  pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit=yes -n \
  --load="module-null-sink sink_name=spk rate=48000 sink_properties=device.description=Essai" \
  --load="module-native-protocol-unix" --enable-memfd=no --log-target="file:$pulse/pa.log" >/dev/null 2>&1
export PULSE_SERVER="unix:$pulse/pulse/native"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
ORVANEL_PULSE_PID=$(cat "$pulse/pulse/pid" 2>/dev/null || echo 0)
export ORVANEL_PULSE_PID
# Stopped by its pid however this script ends (a stopped daemon is woken first).
fin_pulse() {
  if [ "$ORVANEL_PULSE_PID" -gt 0 ]; then
    kill -CONT "$ORVANEL_PULSE_PID" 2>/dev/null
    kill "$ORVANEL_PULSE_PID" 2>/dev/null
  fi
  rm -rf "$pulse"
}
trap fin_pulse EXIT
trap "exit 129" HUP INT TERM PIPE

# One program at a time: they share the session bus and the screen.
if [ "$(node -p 'parseInt(process.versions.node)')" -ge 20 ]; then
  node --test --test-concurrency=1 "${fichiers[@]}"
  code=$?
else
  code=0
  [ "${fichiers[*]}" = tests/e2e/ ] && fichiers=(tests/e2e/*.test.mjs)
  for f in "${fichiers[@]}"; do node --test "$f" || code=1; done
fi

kill "$openbox_pid" 2>/dev/null
exit $code
