#!/usr/bin/env bash
# Runs every benchmark of a benchmark build: the Google Benchmark programs (bench/*_bench.cpp)
# and the scripts around the real program (bench/*.sh, each given the build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
# Script benchmarks around the real program and real peers.
for s in bench/*.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s" .sh)"
  bash "$s" "$build"
done
