#!/usr/bin/env bash
# Runs every test against a test build: the C++ unit tests (ctest), the screen's pure
# modules (node --test) and the end-to-end suite that drives the real program.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/essai}
echec=0

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

# The sound tests play into a null sink of a private PulseAudio daemon (the tests that unload
# sinks start their own).
source scripts/son_essai.sh
demarrer_son_essai
trap arreter_son_essai EXIT
# ORVANEL_JOBS caps the tests run at once (a shared machine); all the cores by default. Tests
# labelled "long" are run by their benchmark scripts (bench/), not here.
ctest --test-dir "$build" --output-on-failure -LE long -j "${ORVANEL_JOBS:-$(nproc)}" || echec=1

if compgen -G "tests/ui/*.test.mjs" >/dev/null || compgen -G "tests/ui/*.test.js" >/dev/null; then
  node --test tests/ui/ || echec=1
fi

if [ -x tests/e2e/lancer.sh ]; then
  bash tests/e2e/lancer.sh "$build" || echec=1
fi

exit $echec
