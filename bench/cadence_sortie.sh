#!/usr/bin/env bash
# The output clock at the box (bench/cadence_sortie.mjs), under Xvfb on a private D-Bus session.
#   bench/cadence_sortie.sh <build folder>   (a release build with ORVANEL_AUTOMATISATION=ON; as root, for the
#   fake USB serial box's namespace)
set -euo pipefail
cd "$(dirname "$0")/.."
construction=$(realpath "${1:?build folder}")
export ORVANEL_CONSTRUCTION=$construction ORVANEL_BINAIRE=${ORVANEL_BINAIRE:-$construction/src/orvanel}
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node bench/cadence_sortie.mjs
