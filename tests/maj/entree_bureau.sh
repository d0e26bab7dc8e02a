#!/usr/bin/env bash
# The desktop entry that `make install-user` writes stays valid and starts the program whatever
# the home folder's path holds among the characters the installer accepts (a "%", a space, an
# "&", a "%" with an "=", quotes, a "|", letters and signs of two, three and four bytes in
# UTF-8): the desktop's validator accepts it and GLib, which the desktop menus use, loads it and
# launches the installed program. A path holding a control character, or bytes that are not
# UTF-8 text as RFC 3629 defines it, which no entry can hold, is refused with exit code 1 before
# anything is installed: a Latin-1 "é", but also what iconv lets through (a code point past
# U+10FFFF, the old 5- and 6-byte forms), an overlong form and a surrogate.
#   tests/maj/entree_bureau.sh <source folder>
set -euo pipefail
sources=$(realpath "$1")
essai=$(mktemp -d)
trap 'rm -rf "$essai"' EXIT
# A stand-in build: a program that writes a marker, and the icons.
construction=$essai/construction
mkdir -p "$construction/src" "$construction/paquet/icones"
printf '#!/bin/sh\necho lance > "%s/marque"\n' "$essai" >"$construction/src/orvanel"
chmod 0755 "$construction/src/orvanel"
for taille in 16 24 32 48 64 128 256; do
  convert -size "${taille}x${taille}" xc:orange "$construction/paquet/icones/$taille.png"
done
for maison in "$essai/maison 100%" "$essai/ma%20ison" "$essai/r&d" "$essai/a=b" "$essai/remise 10%=ok" \
  "$essai/l'été & co 50%=moitié|x" "$essai/café ☕ 🎭 "$'\xF4\x8F\xBF\xBF'; do
  mkdir -p "$maison"
  HOME=$maison XDG_DATA_HOME=$maison/.local/share bash "$sources/scripts/installer-utilisateur.sh" "$construction" >/dev/null
  entree=$maison/.local/share/applications/fr.kervalsoft.feltanes.desktop
  desktop-file-validate "$entree"
  rm -f "$essai/marque"
  gio launch "$entree"
  for _ in $(seq 100); do [ -s "$essai/marque" ] && break; sleep 0.05; done
  [ "$(cat "$essai/marque" 2>/dev/null)" = lance ] || { echo "the entry in $maison did not start the program" >&2; grep '^Exec' "$entree" >&2; exit 1; }
done
# A path that no entry can hold (a control character, bytes that are not UTF-8) is refused
# with exit code 1 before anything is installed. An entry written all the same is shown to the
# validator. Not UTF-8: Latin-1; U+110000 (F4 90 80 80); the 5- and 6-byte forms; "/" written
# in two bytes (C0 AF) and in three (E0 80 AF); the surrogate U+D800 (ED A0 80); a cut form.
for maison in "$essai/ta"$'\t'"b" "$essai/li"$'\n'"gne%" "$essai/caf"$'\xE9' "$essai/caf"$'\xF4\x90\x80\x80' \
  "$essai/cinq"$'\xF8\x88\x80\x80\x80' "$essai/six"$'\xFC\x84\x80\x80\x80\x80' "$essai/long"$'\xC0\xAF' \
  "$essai/long3"$'\xE0\x80\xAF' "$essai/moitie"$'\xED\xA0\x80' "$essai/coupe"$'\xF0\x9F\x8E'; do
  mkdir -p "$maison"
  code=0
  HOME=$maison XDG_DATA_HOME=$maison/.local/share bash "$sources/scripts/installer-utilisateur.sh" "$construction" \
    >/dev/null 2>&1 || code=$?
  if [ "$code" -ne 1 ]; then
    echo "the installer ended with $code for the home $(printf %q "$maison"), not with 1" >&2
    desktop-file-validate "$maison/.local/share/applications/fr.kervalsoft.feltanes.desktop" >&2 || true
    exit 1
  fi
  [ -z "$(ls -A "$maison")" ] || { echo "the refused install left files in $maison" >&2; exit 1; }
done
echo "entries valid and launched"
