#!/usr/bin/env bash
# The track editor's drawing and drag benchmark (bench/frise_glisse.mjs): the real program of a
# build made with automation, in the end-to-end session (Xvfb, D-Bus, the tests' PulseAudio
# daemon).
#   bench/frise_glisse.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash tests/e2e/lancer.sh "${1:?build folder}" bench/frise_glisse.mjs
