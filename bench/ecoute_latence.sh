#!/usr/bin/env bash
# The listening latency benchmark (bench/ecoute_latence.mjs): the real program of a build made
# with automation, in the end-to-end session (Xvfb, D-Bus, the tests' PulseAudio daemon).
#   bench/ecoute_latence.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash tests/e2e/lancer.sh "${1:?build folder}" bench/ecoute_latence.mjs
