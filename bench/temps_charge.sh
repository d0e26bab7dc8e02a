#!/usr/bin/env bash
# The program's time on a busy PC: everything runs while `stress-ng --cpu` keeps twice as many
# workers as cores busy. Printed with the core count and the load average:
#  - the output clock at the box (bench/cadence_sortie.mjs: the box's frames, the output
#    thread's own writes when perf is installed, and the reference 33 ms writer through a
#    second fake box), with the real-time request and without it (ORVANEL_BANC_SANS_TEMPS_REEL);
#  - the music: `pacat` playing a continuous tone into a null sink, recorded from its monitor
#    with `parec`, gaps of 5 ms or more counted; beside it the same count for an act of the
#    program playing such a tone (bench/musique_charge.mjs), and its heard position against
#    the wall clock over 60 s;
#  - the listening latency (bench/ecoute_latence.sh).
#   bench/temps_charge.sh <build folder>   (ORVANEL_BANC_CHARGE_DUREE seconds per run, 120 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
construction=$(realpath "${1:?build folder}")
command -v stress-ng >/dev/null || { echo "temps_charge: stress-ng is not installed (scripts/dependances.sh)"; exit 0; }
coeurs=$(nproc)
duree=${ORVANEL_BANC_CHARGE_DUREE:-120}

charge_pid=
charger() {
  stress-ng --cpu $((2 * coeurs)) --timeout "${1}s" --quiet &
  charge_pid=$!
  sleep 5  # the load average climbs
}
decharger() {
  [ -n "$charge_pid" ] && kill "$charge_pid" 2>/dev/null && wait "$charge_pid" 2>/dev/null || true
  charge_pid=
}
trap decharger EXIT

echo "cores: $coeurs; stress-ng --cpu $((2 * coeurs)) for ${duree} s per run"

# The reference music: pacat into the tests' null sink under the load.
source scripts/son_essai.sh
demarrer_son_essai
dossier=$(mktemp -d)
sox -n -r 48000 -c 2 -b 16 "$dossier/ton.wav" synth "$duree" sine 440 vol 0.5
charger $((duree + 10))
echo "load: $(uptime)"
parec -d spk.monitor --rate=8000 --channels=1 --format=s16le --latency-msec=20 > "$dossier/enregistre.raw" &
parec_pid=$!
pacat --file-format=wav --latency-msec=200 "$dossier/ton.wav" || true  # the file's own rate, not raw 44.1 kHz
kill "$parec_pid" 2>/dev/null; wait "$parec_pid" 2>/dev/null || true
echo "pacat (200 ms buffer), tone recorded from the monitor: $(python3 bench/trous.py "$dossier/enregistre.raw")"
decharger
arreter_son_essai || true  # its last kill fails when the daemon has already gone
rm -rf "$dossier"

# The act's own tone, played by the program into a null sink of its own under the same load,
# with and without the real-time request: gaps beside pacat's, heard position against the wall
# clock.
for sans in 0 1; do
  charger $((duree + 90))
  echo "== the act's music under load, $([ $sans = 1 ] && echo "without" || echo "with") the real-time request"
  ORVANEL_BANC_SANS_TEMPS_REEL=$sans ORVANEL_CONSTRUCTION=$construction ORVANEL_BINAIRE=${ORVANEL_BINAIRE:-$construction/src/orvanel} \
    dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" node bench/musique_charge.mjs "$duree" || true
  decharger
done

# The output clock with and without the real-time request.
for sans in 0 1; do
  charger $((duree * 2 + 60))
  echo "== output clock under load, $([ $sans = 1 ] && echo "without" || echo "with") the real-time request; load: $(uptime)"
  ORVANEL_BANC_SANS_TEMPS_REEL=$sans ORVANEL_BANC_DUREE=$duree bash bench/cadence_sortie.sh "$construction" || true
  decharger
done

# The listening latency under the same load.
charger $((duree * 3))
echo "== listening latency under load; load: $(uptime)"
bash bench/ecoute_latence.sh "$construction" || true
decharger
