#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build on its seed corpus for a given time each, and prints
# per target the inputs run, the coverage reached and the time taken.
#   scripts/fuzz.sh <build folder> [seconds each, 60] [targets at once, 1] [target names...]
# An input taking more than FUZZ_DELAI seconds (1 by default) counts as a hang: raise it on a
# machine so loaded that the wall clock says nothing of the reader. FUZZ_ENTREES, when set, ends
# a target earlier once it has run that many inputs.
# New inputs go to <build>/corpus/<name> (the seeds in tests/fuzz/corpus/<name> are only read);
# an input that fails is kept as <build>/fautes/<name>-crash-… (or -timeout-, -oom-), with the
# run's output in <build>/journaux/<name>.log. Exits non-zero when a target found a fault.
set -u
construction=$1
secondes=${2:-60}
ensemble=${3:-1}
shift $(( $# < 3 ? $# : 3 ))
racine=$(cd "$(dirname "$0")/.." && pwd)
cibles=("$@")
if [ ${#cibles[@]} -eq 0 ]; then
  for f in "$construction"/tests/fuzz/fuzz_*; do cibles+=("$(basename "$f" | sed 's/^fuzz_lecture_//')"); done
fi
# The targets that write files work in a scratch folder of the temporary folder: in memory
# when the system has one, so that the flushes of safe writing do not set the pace.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
mkdir -p "$construction/corpus" "$construction/fautes" "$construction/journaux"
# AddressSanitizer hands freed memory back to the system every 5 s by default, from inside
# whichever free() comes then: on a busy machine that madvise can take over a second and be
# counted as the reader's hang. The freed memory stays in the process instead.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_release_to_os_interval_ms=-1}

lancer() {
  local nom=$1
  mkdir -p "$construction/corpus/$nom"
  "$construction/tests/fuzz/fuzz_lecture_$nom" -max_total_time="$secondes" -timeout="${FUZZ_DELAI:-1}" -rss_limit_mb=2048 \
    -print_final_stats=1 ${FUZZ_ENTREES:+-runs="$FUZZ_ENTREES"} -artifact_prefix="$construction/fautes/$nom-" \
    "$construction/corpus/$nom" "$racine/tests/fuzz/corpus/$nom" >"$construction/journaux/$nom.log" 2>&1
}

resume() {
  local nom=$1 journal="$construction/journaux/$nom.log"
  local runs cov temps
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$journal" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$journal" | tail -1)
  temps=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$journal" | grep -o 'in [0-9]*' | grep -o '[0-9]*')
  if ls "$construction/fautes/$nom-"* >/dev/null 2>&1; then
    echo "$nom: FAUTE ($(ls "$construction/fautes/$nom-"* | head -1)), voir $journal"
    return 1
  fi
  echo "$nom: ${runs:-?} entrées, ${cov:-cov: ?}, ${temps:-?} s"
}

en_cours=0
for nom in "${cibles[@]}"; do
  lancer "$nom" &
  en_cours=$((en_cours + 1))
  if [ "$en_cours" -ge "$ensemble" ]; then wait -n; en_cours=$((en_cours - 1)); fi
done
wait
statut=0
for nom in "${cibles[@]}"; do resume "$nom" || statut=1; done
exit $statut
