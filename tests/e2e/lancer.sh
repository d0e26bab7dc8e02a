#!/usr/bin/env bash
# Runs the end-to-end suite against a test build: the real program in a real window, under
# Xvfb with openbox as window manager, on a private D-Bus session.
#   tests/e2e/lancer.sh <build folder> [test files…]   (all of tests/e2e/ by default)
set -uo pipefail
cd "$(dirname "$0")/../.."
construction=$(realpath "${1:?build folder}")
shift
fichiers=("$@")
[ ${#fichiers[@]} -gt 0 ] || fichiers=(tests/e2e/)

if [ ! -x "$construction/src/orvanel" ]; then
  echo "e2e: no program in $construction" >&2
  exit 1
fi
# The real program, and the host around the test core for the few cases that ask for it.
export ORVANEL_BINAIRE=$construction/src/orvanel
export ORVANEL_BINAIRE_DOUBLE=$construction/tests/e2e/orvanel_double
export ORVANEL_CONSTRUCTION=$construction
# No accessibility bridge in the programs started here (the program, the drag source): on a busy
# machine the accessibility bus answers a GTK program's registration late, and the program then
# waits 25 s for it before it shows its window. No test reads the accessibility tree.
export NO_AT_BRIDGE=1

# Runs a command in a network namespace of its own with only loopback up, when this machine
# allows it: the programs of parallel runs then never meet on their fixed ports (updates feed,
# phone server) and nothing a test starts can reach the network.
isoler() {
  if [ -z "${ORVANEL_E2E_SANS_ESPACE:-}" ] && unshare -n true 2>/dev/null; then
    unshare -n bash -c 'ip link set lo up && exec "$@"' bash "$@"
  else
    "$@"
  fi
}

# One group of test files: a private D-Bus session and X server around the rest of this script.
# Held keys repeat after 250 ms, as on most desktops (the X server's own default is 660 ms).
lancer_groupe() {
  ORVANEL_E2E_DANS_X=1 isoler dbus-run-session -- \
    xvfb-run -a -s "-screen 0 1600x1000x24 -ardelay 250 -arinterval 33" bash "$0" "$construction" "$@"
}

# Splits the files into `postes` groups of about the same size (largest first, each to the
# lightest group) and runs the groups side by side, each in its own namespace, X server, D-Bus
# session and sound server; their reports follow one another at the end.
lancer_en_parallele() {
  local postes=$1
  shift
  local -a poids groupes journaux pids
  local i f plus_leger
  for ((i = 0; i < postes; i++)); do poids[i]=0; groupes[i]=""; done
  while read -r taille f; do
    plus_leger=0
    for ((i = 1; i < postes; i++)); do ((poids[i] < poids[plus_leger])) && plus_leger=$i; done
    groupes[plus_leger]+="$f "
    poids[plus_leger]=$((poids[plus_leger] + taille))
  done < <(for f in "$@"; do echo "$(stat -c %s "$f") $f"; done | sort -rn)
  local dossier code=0
  dossier=$(mktemp -d /tmp/orvanel-e2e-postes-XXXXXX)
  for ((i = 0; i < postes; i++)); do
    [ -n "${groupes[i]}" ] || continue
    journaux[i]="$dossier/poste-$i.log"
    # shellcheck disable=SC2086
    lancer_groupe ${groupes[i]} >"${journaux[i]}" 2>&1 &
    pids[i]=$!
    echo "e2e: group $((i + 1)) of $postes: ${groupes[i]}"
    # xvfb-run picks the first free display number: a moment between groups keeps them apart.
    sleep 3
  done
  for i in "${!pids[@]}"; do
    wait "${pids[i]}" || code=1
  done
  for i in "${!journaux[@]}"; do
    echo "===== e2e group $((i + 1)) of $postes ====="
    cat "${journaux[i]}"
  done
  rm -rf "$dossier"
  return $code
}

# Groups side by side by default: one a core this run may use (a group's program, web process
# and X server use about one core between them), at most three, and one per 2 GiB of available
# memory (a group's program under the sanitizers and its web process take about 1 GiB).
postes_par_defaut() {
  local coeurs memoire_gio
  coeurs=$(nproc)
  memoire_gio=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
  local postes=$((coeurs < 3 ? coeurs : 3))
  ((postes > memoire_gio / 2)) && postes=$((memoire_gio / 2))
  echo $((postes < 1 ? 1 : postes))
}

# The files in `postes` groups side by side, or in one group when there is room for one only.
lancer_en_groupes() {
  local postes=$1
  shift
  (($# == 0)) && return 0
  ((postes > $#)) && postes=$#
  if ((postes > 1)); then
    lancer_en_parallele "$postes" "$@"
  else
    lancer_groupe "$@"
  fi
}

if [ -z "${ORVANEL_E2E_DANS_X:-}" ]; then
  [ "${fichiers[*]}" = tests/e2e/ ] && fichiers=(tests/e2e/*.test.mjs)
  # Groups run side by side: ORVANEL_E2E_POSTES of them, by default as many as this machine
  # holds (the files are mostly waiting on the program, the sound and the screen).
  postes=${ORVANEL_E2E_POSTES:-$(postes_par_defaut)}
  ((postes > ${#fichiers[@]})) && postes=${#fichiers[@]}
  # With groups side by side, the files that time sound or the pointer at the box run alone,
  # after the groups: on a small machine a group beside them can hold the lamps' frames back.
  seuls=()
  autres=("${fichiers[@]}")
  if ((postes > 1)); then
    autres=()
    for f in "${fichiers[@]}"; do
      if grep -q '^// e2e: runs alone' "$f"; then seuls+=("$f"); else autres+=("$f"); fi
    done
  fi
  code=0
  lancer_en_groupes "$postes" "${autres[@]}" || code=1
  if ((${#seuls[@]} > 0)); then
    echo "===== e2e alone: ${seuls[*]} ====="
    lancer_groupe "${seuls[@]}" || code=1
  fi
  exit $code
fi

# Inside the X session.
# A window manager first (maximise, minimise and close need one).
openbox >/dev/null 2>&1 &
openbox_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# A private PulseAudio daemon with a null sink "spk" (described "Essai", 48 kHz, the default
# output), for the program's sound and for the tests that play or record it (scripts/son_essai.sh:
# its folder is our own, parallel runs and developers never meet it). Stopped however this
# script ends: by the exit trap, else by the kernel when this shell dies.
source scripts/son_essai.sh
trap arreter_son_essai EXIT
trap "exit 129" HUP INT TERM PIPE
demarrer_son_essai

# One program at a time: they share the session bus and the screen.
if [ "$(node -p 'parseInt(process.versions.node)')" -ge 20 ]; then
  node --test --test-concurrency=1 "${fichiers[@]}"
  code=$?
else
  code=0
  [ "${fichiers[*]}" = tests/e2e/ ] && fichiers=(tests/e2e/*.test.mjs)
  for f in "${fichiers[@]}"; do node --test "$f" || code=1; done
fi

kill "$openbox_pid" 2>/dev/null
exit $code
