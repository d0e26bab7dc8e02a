#!/usr/bin/env bash
# Load on the phone server of the real program: 8 wrk clients, each from its own address
# 127.0.0.2 to .9 and 4 connections (32 in all, the server's limit), for 30 s, against one
# route. Everything runs in one private network namespace, the program listening on every
# interface (0.0.0.0). Prints each client's requests/s, p50 and p99 latency and errors
# (a few refusals at the limit are expected: a connection that ends frees its place just
# after its reply), then the totals.
#   bench/telephones_charge.sh <build folder> [path] [jeton]   (as root; path: /bonjour)
#   e.g. bench/telephones_charge.sh build/release /etat
# Any path but /bonjour is asked with a jeton: the one given, else that of a phone paired in
# the temporary data folder before the start.
set -euo pipefail
cd "$(dirname "$0")/.."
construction=$(realpath "${1:?build folder}")
chemin=${2:-/bonjour}
jeton=${3:-}
if [ "${DANS_ESPACE:-}" != 1 ]; then
  exec timeout 300 unshare -n env DANS_ESPACE=1 "$0" "$construction" "$chemin" "$jeton"
fi

ip link set lo up
# Each client dials 127.0.0.K and, through a local route with that source, comes from it.
for k in $(seq 2 9); do
  ip route replace local 127.0.0.$k/32 dev lo src 127.0.0.$k table local
  ip route get 127.0.0.$k | grep -q "src 127.0.0.$k " || { echo "route de 127.0.0.$k sans sa source" >&2; exit 1; }
done

racine=$(mktemp -d)
trap 'kill $programme $ecran 2>/dev/null || true; rm -rf "$racine"' EXIT
export HOME=$racine/maison XDG_DATA_HOME=$racine/donnees XDG_CACHE_HOME=$racine/cache XDG_CONFIG_HOME=$racine/config
export ASAN_OPTIONS=detect_leaks=0 FELTANES_ECOUTE=0.0.0.0
if [ "$chemin" != /bonjour ] && [ -z "$jeton" ]; then
  jeton=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
  donnees=$XDG_DATA_HOME/fr.kervalsoft.feltanes
  mkdir -p -m 700 "$donnees"
  (umask 077; printf '{"telephones":[{"id":"0badcafe","nom":"Banc","jeton":"%s","ajoute":1797206400}]}\n' "$jeton" \
    >"$donnees/telecommande.json")
fi
# A free display, told by Xvfb once it accepts clients.
Xvfb -displayfd 3 -nolisten tcp 3>"$racine/ecran" >/dev/null 2>&1 &
ecran=$!
for _ in $(seq 1 100); do [ -s "$racine/ecran" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$racine/ecran") "$construction/src/orvanel" >"$racine/sortie" 2>&1 &
programme=$!
pret=0
for _ in $(seq 1 240); do
  curl -s -m 2 -o /dev/null http://127.0.0.1:47800/bonjour && { pret=1; break; }
  sleep 0.5
done
[ $pret = 1 ] || { echo "le serveur des téléphones ne répond pas :" >&2; cat "$racine/sortie" >&2; exit 1; }

entete=()
[ -n "$jeton" ] && entete=(-H "x-jeton: $jeton")
for k in $(seq 2 9); do
  wrk -t1 -c4 -d30s --latency "${entete[@]}" "http://127.0.0.$k:47800$chemin" >"$racine/wrk$k" 2>&1 &
done
wait $(jobs -p | grep -v -e "^$programme\$" -e "^$ecran\$") 2>/dev/null || true

python3 - "$racine" <<'PY'
import re, sys, pathlib
racine = pathlib.Path(sys.argv[1])
def ms(t):
    n, u = re.match(r"([\d.]+)(us|ms|s)", t).groups()
    return float(n) * {"us": 1e-3, "ms": 1, "s": 1e3}[u]
total, p99s, erreurs = 0.0, [], 0
for k in range(2, 10):
    texte = (racine / f"wrk{k}").read_text()
    if "Requests/sec" not in texte:
        print(f"127.0.0.{k}: wrk n'a rien mesuré :\n{texte}")
        continue
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", texte).group(1))
    p50 = ms(re.search(r"50%\s+(\S+)", texte).group(1))
    p99 = ms(re.search(r"99%\s+(\S+)", texte).group(1))
    e = sum(int(x) for x in re.findall(r"(?:connect|read|write|timeout) (\d+)", texte))
    e += int((re.search(r"Non-2xx or 3xx responses: (\d+)", texte) or [0, 0])[1]) if "/bonjour" not in texte else 0
    print(f"127.0.0.{k}: {rps:9.1f} req/s  p50 {p50:7.3f} ms  p99 {p99:7.3f} ms  erreurs {e}")
    total += rps; p99s.append(p99); erreurs += e
if p99s:
    print(f"total: {total:.1f} req/s, p99 le plus haut {max(p99s):.3f} ms (but : 5 ms), erreurs {erreurs}")
PY
