#!/usr/bin/env bash
# Makes a test certificate authority and two server certificates signed by it, in the folder
# given: ca.pem (the authority), serveur.pem/serveur.key (for the address 127.0.0.1) and
# autre.pem/autre.key (for another host name only). Keys are made here, never committed.
#   tests/maj/faire_ca.sh <folder>
set -euo pipefail
d=${1:?folder}
mkdir -p "$d"
cd "$d"
courbe=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${courbe[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=Orvanel essai CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
certificat() {
  local nom=$1 san=$2
  openssl req "${courbe[@]}" -keyout "$nom.key" -out "$nom.csr" -subj "/CN=$nom" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" >"$nom.ext"
  openssl x509 -req -in "$nom.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$nom.pem" -days 2 \
    -extfile "$nom.ext" 2>/dev/null
}
certificat serveur IP:127.0.0.1
certificat autre DNS:autre.exemple
