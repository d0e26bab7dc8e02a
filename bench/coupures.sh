#!/usr/bin/env bash
# The long kill loop: the program's core (setup routine and command table, no window) killed
# with SIGKILL 300 times for each of acts, evenings and the trash, some kills timed on the
# appearance of a temporary file; after each, the next start must leave no act with files of
# two versions, no evening naming a missing act, no orphan piece, nothing split between a folder
# and its trash, no intent record (temporary files that no record named stay). Prints the
# figures of each family.
#   bench/coupures.sh <test build folder, e.g. build/essai> [kills per family]
set -euo pipefail
cd "$(dirname "$0")/.."
construction=$(realpath "${1:?test build folder}")
export ORVANEL_COUPURES=${2:-300}
essais="$construction/tests/test_spectacle"
if [ ! -x "$essais" ]; then
  echo "coupures: $essais is missing (a build with the tests, such as build/essai, is needed)"
  exit 0
fi
"$essais" --gtest_filter='CoupuresProgramme.*' | grep --line-buffered -E '^coupures|OK|FAILED|Failure|tour'
