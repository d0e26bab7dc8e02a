#!/usr/bin/env bash
# Installs a build of Orvanel for the current user only (no administrator rights), in the
# layout the updates replace:
#   ~/.local/lib/orvanel/<version>/bin/orvanel   one folder per version
#   ~/.local/lib/orvanel/courante -> <version>   the version in use
#   ~/.local/bin/orvanel -> ~/.local/lib/orvanel/courante/bin/orvanel
# and, under $XDG_DATA_HOME (~/.local/share): the desktop entry, the icons and the AppStream
# metadata, so that the desktop's menu and software centres show Orvanel.
#   scripts/installer-utilisateur.sh [build folder]   (build/appli by default)
set -euo pipefail
cd "$(dirname "$0")/.."
construction=$(realpath "${1:-build/appli}")
version=$(sed -n 's/^project(orvanel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
id=fr.kervalsoft.feltanes
maison=${HOME:?HOME is not set}
racine=$maison/.local/lib/orvanel
bin=$maison/.local/bin
partage=${XDG_DATA_HOME:-$maison/.local/share}

programme=$construction/src/orvanel
icones=$construction/paquet/icones
[ -x "$programme" ] || { echo "installer-utilisateur: no program in $construction" >&2; exit 1; }
[ -f "$icones/256.png" ] || { echo "installer-utilisateur: no icons in $icones" >&2; exit 1; }
case $bin in
  *[\"\`\$\\]* | *[[:cntrl:]]*) echo "installer-utilisateur: the path $bin cannot be written in a desktop entry" >&2; exit 1 ;;
esac
# True when $1 is UTF-8 text exactly as RFC 3629 (section 4) defines it: each character in its
# shortest form of one to four bytes, no surrogate (U+D800 to U+DFFF), nothing past U+10FFFF.
# iconv is not asked: glibc's lets the old 5- and 6-byte forms and code points past U+10FFFF
# through. Its bytes are read by od, as numbers.
texte_utf8() {
  local -a o
  local n i=0 k suite bas haut
  o=($(printf '%s' "$1" | LC_ALL=C od -An -v -tu1))
  n=${#o[@]}
  while ((i < n)); do
    # From the first byte: how many bytes follow, and the range of the second one.
    if ((o[i] < 0x80)); then suite=0 bas=0 haut=0
    elif ((o[i] >= 0xC2 && o[i] <= 0xDF)); then suite=1 bas=0x80 haut=0xBF
    elif ((o[i] == 0xE0)); then suite=2 bas=0xA0 haut=0xBF
    elif ((o[i] >= 0xE1 && o[i] <= 0xEC || o[i] == 0xEE || o[i] == 0xEF)); then suite=2 bas=0x80 haut=0xBF
    elif ((o[i] == 0xED)); then suite=2 bas=0x80 haut=0x9F
    elif ((o[i] == 0xF0)); then suite=3 bas=0x90 haut=0xBF
    elif ((o[i] >= 0xF1 && o[i] <= 0xF3)); then suite=3 bas=0x80 haut=0xBF
    elif ((o[i] == 0xF4)); then suite=3 bas=0x80 haut=0x8F
    else return 1
    fi
    ((i + suite < n)) || return 1
    for ((k = 1; k <= suite; k++)); do
      ((o[i + k] >= (k == 1 ? bas : 0x80) && o[i + k] <= (k == 1 ? haut : 0xBF))) || return 1
    done
    ((i += suite + 1))
  done
}
# A desktop entry is UTF-8 text: a path in another encoding (Latin-1, say), or in what only
# looks like UTF-8, would make it one that the desktop cannot read.
if ! texte_utf8 "$bin"; then
  echo "installer-utilisateur: the path $bin is not UTF-8 text and cannot be written in a desktop entry" >&2
  exit 1
fi

# The version folder is made aside, then moved in place; an older copy of the same version
# (a reinstallation) is replaced.
mkdir -p "$racine" "$bin"
arrivee=$(mktemp -d "$racine/.arrivee-XXXXXX")
trap 'rm -rf "$arrivee"' EXIT
install -D -m 0755 "$programme" "$arrivee/bin/orvanel"
chmod 0755 "$arrivee"
if [ -e "$racine/$version" ]; then
  mv -T "$racine/$version" "$arrivee.remplacee"
  mv -T "$arrivee" "$racine/$version"
  rm -rf "$arrivee.remplacee"
else
  mv -T "$arrivee" "$racine/$version"
fi
ln -sfn "$version" "$racine/.courante-$$"
mv -Tf "$racine/.courante-$$" "$racine/courante"
ln -sfn "$racine/courante/bin/orvanel" "$bin/orvanel"

# Desktop entry (absolute Exec, quoted, "%" doubled as the entry's own escape), icons and
# metadata. A path holding a "%" is started through /bin/sh, which runs the path it gets as
# $0: GLib looks for the program named by the first word of Exec before it undoes the "%%",
# and would drop the entry; env would not do, it takes a path holding an "=" for a variable.
# The script `exec "$0"` is written with the entry's escapes inside quotes (\" and \$), each
# backslash doubled by the entry's string escape. The path goes in as it is: no sed
# replacement, where an "&" would stand for the text replaced.
exec_entree="\"${bin//%/%%}/orvanel\""
case $bin in
  *%*) exec_entree='/bin/sh -c "exec \\"\\$0\\""'" $exec_entree" ;;
esac
mkdir -p "$partage/applications" "$partage/metainfo"
modele=$(<paquet/$id.desktop.in)
printf '%s\n' "${modele//@EXEC@/"$exec_entree"}" >"$partage/applications/$id.desktop"
for taille in 16 24 32 48 64 128 256; do
  install -D -m 0644 "$icones/$taille.png" "$partage/icons/hicolor/${taille}x${taille}/apps/$id.png"
done
install -D -m 0644 paquet/$id.svg "$partage/icons/hicolor/scalable/apps/$id.svg"
install -m 0644 paquet/$id.metainfo.xml "$partage/metainfo/$id.metainfo.xml"
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$partage/applications" || true; fi
if command -v gtk-update-icon-cache >/dev/null; then gtk-update-icon-cache -q -f -t "$partage/icons/hicolor" || true; fi
echo "Orvanel $version installé : $bin/orvanel"
