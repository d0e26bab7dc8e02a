#!/usr/bin/env bash
# The screen's memory over an evening (bench/ecran_memoire.mjs): the real program of a build
# made with automation, in the end-to-end session (Xvfb, D-Bus, PulseAudio). About 25 minutes.
#   bench/ecran_memoire.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash tests/e2e/lancer.sh "${1:?build folder}" bench/ecran_memoire.mjs
