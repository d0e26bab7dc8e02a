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
for s in bench/*.sh; do
  echo "== $(basename "$s")"
  bash "$s" "$build"
done
