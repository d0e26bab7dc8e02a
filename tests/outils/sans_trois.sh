#!/usr/bin/env bash
# Configuring a copy of the sources without node_modules (three.js never installed) stops,
# and the message names the command that installs it.
#   tests/outils/sans_trois.sh <source folder>
set -uo pipefail
sources=$(realpath "$1")
essai=$(mktemp -d)
trap 'rm -rf "$essai"' EXIT
tar -C "$sources" --exclude=./node_modules --exclude=./build --exclude=./.git --exclude=./ui/vendor -cf - . |
  tar -C "$essai" -xf - || exit 1
mkdir "$essai/construction"
if cmake -S "$essai" -B "$essai/construction" -G Ninja -DORVANEL_TESTS=OFF -DORVANEL_BENCH=OFF >"$essai/sortie" 2>&1; then
  echo "the configuration went through without three.js" >&2
  exit 1
fi
grep -q 'three.js is not installed' "$essai/sortie" && grep -q '`npm ci`' "$essai/sortie" || {
  echo "the failure does not name the command that installs three.js:" >&2
  cat "$essai/sortie" >&2
  exit 1
}
echo "stopped with: $(grep -A3 'three.js is not installed' "$essai/sortie" | tr -s ' \n' ' ')"
