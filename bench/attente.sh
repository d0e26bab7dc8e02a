#!/usr/bin/env bash
# What changes waiting for an absent disk cost the running program (bench/attente.mjs): the real
# program under Xvfb on a private D-Bus session, with no record, one and ten.
#   bench/attente.sh <build folder with automation, e.g. build/bench>
set -euo pipefail
cd "$(dirname "$0")/.."
construction=$(realpath "${1:?build folder}")
if [ ! -x "$construction/bench/poser_attentes" ]; then
  echo "attente: $construction/bench/poser_attentes is missing (a build with the benchmarks is needed)"
  exit 0
fi
export ORVANEL_BINAIRE=${ORVANEL_BINAIRE:-$construction/src/orvanel} ORVANEL_CONSTRUCTION=$construction
dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node bench/attente.mjs
