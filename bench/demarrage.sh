#!/usr/bin/env bash
# Where the start's time goes (bench/demarrage.mjs): the program under Xvfb on a private D-Bus
# session, inside the fake USB serial box's namespace (as root) whose other end notes each frame.
#   bench/demarrage.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
construction=$(realpath "${1:?build folder}")
outils=${ORVANEL_OUTILS_PARTAGES:-$(realpath ..)/shared/tools}
instants=$(mktemp "${TMPDIR:-/tmp}/orvanel-demarrage.XXXXXX")
trap 'rm -f "$instants"' EXIT
export ORVANEL_BINAIRE=${ORVANEL_BINAIRE:-$construction/src/orvanel} ORVANEL_CONSTRUCTION=$construction
export ORVANEL_INSTANTS_BOITIER=$instants
export PEER_CMD="exec '$construction/bench/lecteur_boitier' /dev/ttyPEER > '$instants'"
dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$outils/fake-usb-serial.sh" node bench/demarrage.mjs
