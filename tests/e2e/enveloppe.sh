#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the program: runs the program given as the first
# argument, records its pid, its output and its exit status beside the path given second, and
# passes a stop request on to it.
programme=$1
etat=$2
shift 2
"$programme" "$@" >"$etat.sortie" 2>"$etat.erreurs" &
pid=$!
echo "$pid" >"$etat.pid"
trap 'kill -TERM "$pid" 2>/dev/null' TERM INT HUP
# A trapped signal interrupts `wait`: wait again until the program has really ended.
wait "$pid"
code=$?
while kill -0 "$pid" 2>/dev/null; do
  wait "$pid"
  code=$?
done
echo "$code" >"$etat.code"
exit "$code"
