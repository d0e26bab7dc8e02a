#!/usr/bin/env bash
# Runs a command in a private mount namespace where the given certificate authority replaces
# libcurl's bundle of trusted authorities (/etc/ssl/certs/ca-certificates.crt): the program
# then trusts the test update server, and nothing outside the namespace sees any change.
#   tests/maj/avec_ca.sh <ca.pem> CMD [ARGS...]      (as root)
set -e
if [ -z "${AVEC_CA_DEDANS:-}" ]; then
  exec env AVEC_CA_DEDANS=1 unshare -m --propagation private "$0" "$@"
fi
unset AVEC_CA_DEDANS
ca=$1
shift
mount --bind "$ca" /etc/ssl/certs/ca-certificates.crt
exec "$@"
