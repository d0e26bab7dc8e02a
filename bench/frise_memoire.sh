#!/usr/bin/env bash
# The track editor's memory benchmark (bench/frise_memoire.mjs): the real program of a build
# made with automation, in the end-to-end session (Xvfb, D-Bus, PulseAudio). About 15 minutes.
#   bench/frise_memoire.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash tests/e2e/lancer.sh "${1:?build folder}" bench/frise_memoire.mjs
