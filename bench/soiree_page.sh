#!/usr/bin/env bash
# The evening page's drawing and snapshot benchmark (bench/soiree_page.mjs): the real program
# of a build made with automation, in the end-to-end session (Xvfb, D-Bus, PulseAudio).
#   bench/soiree_page.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash tests/e2e/lancer.sh "${1:?build folder}" bench/soiree_page.mjs
