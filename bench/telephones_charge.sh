#!/usr/bin/env bash
# Load on the phone server of the real program: 8 wrk clients, each from its own address
# 127.0.0.2 to .9 and 4 connections (32 in all, the server's limit), for 30 s, against one
# route. Everything runs in one private network namespace, the program listening on every
# interface (0.0.0.0) and driving a USB box on a pseudo-terminal (the fake USB serial
# namespace), whose end notes when each frame arrives. Prints each client's requests/s, p50
# and p99 latency and errors (a few refusals at the limit are expected: a connection that
# ends frees its place just after its reply), the totals, and the period between frames at
# the box during 15 s of rest before the load and during the load, with the machine's load.
#   bench/telephones_charge.sh <build folder> [path] [jeton]   (as root; path: /bonjour)
#   e.g. bench/telephones_charge.sh build/release /etat
# Any path but /bonjour is asked with a jeton: the one given, else that of a phone paired in
# the temporary data folder before the start. With ORVANEL_PERF=<file>, the program is
# profiled (perf record -g) during the load.
set -euo pipefail
cd "$(dirname "$0")/.."
construction=$(realpath "${1:?build folder}")
chemin=${2:-/bonjour}
jeton=${3:-}
if [ "${DANS_ESPACE:-}" != 1 ]; then
  exec timeout 300 unshare -n env DANS_ESPACE=1 "$0" "$construction" "$chemin" "$jeton"
fi
outils=${ORVANEL_OUTILS_PARTAGES:-$(realpath ../../shared/tools 2>/dev/null || echo /work/shared/tools)}

ip link set lo up
# Each client dials 127.0.0.K and, through a local route with that source, comes from it.
for k in $(seq 2 9); do
  ip route replace local 127.0.0.$k/32 dev lo src 127.0.0.$k table local
  ip route get 127.0.0.$k | grep -q "src 127.0.0.$k " || { echo "route de 127.0.0.$k sans sa source" >&2; exit 1; }
done

racine=$(mktemp -d)
programme= ecran=
# Errors are ignored here: the program may have ended already.
trap 'set +e; [ -s "$racine/pid" ] && kill "$(cat "$racine/pid")" 2>/dev/null; [ -n "$ecran" ] && kill $ecran 2>/dev/null
      wait; rm -rf "$racine"' EXIT
export HOME=$racine/maison XDG_DATA_HOME=$racine/donnees XDG_CACHE_HOME=$racine/cache XDG_CONFIG_HOME=$racine/config
export ASAN_OPTIONS=detect_leaks=0 FELTANES_ECOUTE=0.0.0.0
donnees=$XDG_DATA_HOME/fr.kervalsoft.feltanes
mkdir -p -m 700 "$donnees"
cp tests/e2e/fixtures/salle-deux-lampes.json "$donnees/donnees.json"
printf '{"modele":"enttec-dmx-usb-pro","port":"/dev/ttyUSB7","serie":"A1B2C3D4","version":1}' >"$donnees/boitier.json"
if [ "$chemin" != /bonjour ] && [ -z "$jeton" ]; then
  jeton=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
  (umask 077; printf '{"telephones":[{"id":"0badcafe","nom":"Banc","jeton":"%s","ajoute":1797206400}]}\n' "$jeton" \
    >"$donnees/telecommande.json")
fi
monotone() { python3 -c 'import time; print(time.monotonic_ns())'; }
# The program's processor time so far (user + system, clock ticks).
processeur() { awk '{ print $14 + $15 }' "/proc/$(cat "$racine/pid")/stat"; }

# A display far from those other runs take first, told by Xvfb once it accepts clients.
n=$((300 + RANDOM % 600))
while [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
Xvfb :$n -displayfd 3 -nolisten tcp 3>"$racine/ecran" >"$racine/xvfb" 2>&1 &
ecran=$!
for _ in $(seq 1 300); do [ -s "$racine/ecran" ] && DISPLAY=:$n xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# The program inside the fake box's namespace; it writes its own pid, to be stopped alone.
# On this shared machine it now and then fails to open a display that answers xdpyinfo:
# a start that ends before the server answers is tried again, up to three times.
demarrer_programme() {
  : >"$racine/instants"
  PEER_CMD="exec '$construction/bench/lecteur_boitier' /dev/ttyPEER > '$racine/instants'" DISPLAY=:$n \
    "$outils/fake-usb-serial.sh" bash -c 'echo $$ >"$0"; exec "$1"' "$racine/pid" "$construction/src/orvanel" \
    >"$racine/sortie" 2>&1 &
  programme=$!
  for _ in $(seq 1 240); do
    curl -s -m 2 -o /dev/null http://127.0.0.1:47800/bonjour && return 0
    kill -0 $programme 2>/dev/null || { wait $programme || true; return 1; }
    sleep 0.5
  done
  return 1
}
pret=0
for essai in 1 2 3; do
  demarrer_programme && { pret=1; break; }
  echo "démarrage $essai manqué : $(tail -n 2 "$racine/sortie")" >&2
done
[ $pret = 1 ] || { echo "le serveur des téléphones ne répond pas :" >&2; cat "$racine/sortie" "$racine/xvfb" >&2; exit 1; }
# The box is plugged in once frames arrive; then the start's own work settles.
for _ in $(seq 1 100); do [ -s "$racine/instants" ] && break; sleep 0.2; done
[ -s "$racine/instants" ] || { echo "aucune trame au boîtier :" >&2; cat "$racine/sortie" >&2; exit 1; }
sleep 2
echo "charge avant : $(uptime)"
repos_debut=$(monotone); sleep 15; repos_fin=$(monotone)

entete=()
[ -n "$jeton" ] && entete=(-H "x-jeton: $jeton")
clients=()
processeur_debut=$(processeur)
charge_debut=$(monotone)
for k in $(seq 2 9); do
  wrk -t1 -c4 -d30s --latency "${entete[@]}" "http://127.0.0.$k:47800$chemin" >"$racine/wrk$k" 2>&1 &
  clients+=($!)
done
if [ -n "${ORVANEL_PERF:-}" ]; then
  sleep 5
  perf record -F 999 -g -o "$ORVANEL_PERF" -p "$(cat "$racine/pid")" -- sleep 20 >/dev/null 2>&1 || true
fi
wait "${clients[@]}" || true
charge_fin=$(monotone)
processeur_fin=$(processeur)
echo "charge après : $(uptime)"

python3 - "$racine" "$repos_debut" "$repos_fin" "$charge_debut" "$charge_fin" \
  "$(( (processeur_fin - processeur_debut) * 1000 / $(getconf CLK_TCK) ))" <<'PY'
import math, re, sys, pathlib
racine = pathlib.Path(sys.argv[1])
repos = (int(sys.argv[2]), int(sys.argv[3]))
charge = (int(sys.argv[4]) + 1_000_000_000, int(sys.argv[5]) - 1_000_000_000)
def ms(t):
    n, u = re.fullmatch(r"([\d.]+)(us|ms|s|m)", t).groups()
    return float(n) * {"us": 1e-3, "ms": 1, "s": 1e3, "m": 6e4}[u]
def percentile(texte, p):
    return ms(re.search(rf"^\s+{p}%\s+(\S+)", texte, re.M).group(1))
total, p50s, p99s, erreurs = 0.0, [], [], 0
for k in range(2, 10):
    texte = (racine / f"wrk{k}").read_text()
    if "Requests/sec" not in texte:
        print(f"127.0.0.{k}: wrk n'a rien mesuré :\n{texte}")
        continue
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", texte).group(1))
    p50, p99 = percentile(texte, 50), percentile(texte, 99)
    e = sum(int(x) for x in re.findall(r"(?:connect|read|write|timeout) (\d+)", texte))
    e += int((re.search(r"Non-2xx or 3xx responses: (\d+)", texte) or [0, 0])[1])
    print(f"127.0.0.{k}: {rps:9.1f} req/s  p50 {p50:7.3f} ms  p99 {p99:7.3f} ms  erreurs {e}")
    total += rps; p50s.append(p50); p99s.append(p99); erreurs += e
if p99s:
    ms_processeur = int(sys.argv[6])
    print(f"processeur du programme pendant la charge : {ms_processeur / 1000:.1f} s, "
          f"{ms_processeur * 1000 / (total * 30):.1f} µs par requête")
    print(f"total: {total:.1f} req/s, p50 médian {sorted(p50s)[len(p50s) // 2]:.3f} ms, "
          f"p99 le plus haut {max(p99s):.3f} ms (but : 5 ms), erreurs {erreurs}")

instants = [int(l) for l in (racine / "instants").read_text().split()]
def periodes(debut, fin):
    dans = [t for t in instants if debut <= t <= fin]
    return sorted((b - a) / 1e6 for a, b in zip(dans, dans[1:]))
print("période des trames au boîtier, ms (but : moyenne 33.0 ± 0.05, p99 <= 34, max <= 66)")
for nom, (debut, fin) in (("repos", repos), ("charge", charge)):
    p = periodes(debut, fin)
    if not p:
        print(f"{nom:8} aucune trame"); continue
    rang = lambda q: p[min(len(p) - 1, math.ceil(q * len(p)) - 1)]
    print(f"{nom:8} n {len(p):5}  p50 {rang(0.5):6.2f}  p99 {rang(0.99):6.2f}  max {p[-1]:6.2f}  "
          f"moyenne {sum(p) / len(p):7.3f}")
PY
