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

if [ -x "$construction/src/orvanel" ]; then
  export ORVANEL_BINAIRE=$construction/src/orvanel ORVANEL_DOUBLE=0
elif [ -x "$construction/tests/e2e/orvanel_double" ]; then
  echo "e2e: the build has no core yet; the host runs around the test core"
  export ORVANEL_BINAIRE=$construction/tests/e2e/orvanel_double ORVANEL_DOUBLE=1
else
  echo "e2e: no program in $construction" >&2
  exit 1
fi
export ORVANEL_CONSTRUCTION=$construction

if [ -z "${ORVANEL_E2E_DANS_X:-}" ]; then
  export ORVANEL_E2E_DANS_X=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$construction" "${fichiers[@]}"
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
