#!/usr/bin/env bash
# Checks the layers of src/: a folder includes only its own layer or the layers below, and
# the bodies of the commands (their tables of `appli::Commande`) live in src/commandes/.
#   scripts/couches.sh [src folder]
set -uo pipefail
src=${1:-$(dirname "$0")/../src}

# Layer of each folder, lowest first. The two lowest folders include nothing of the project
# but themselves.
declare -A couche=(
  [commun]=1 [config]=1
  [lampes]=2 [moteur]=2 [donnees]=2 [sortie]=2 [son]=2 [analyse]=2 [spectacle]=2 [soiree]=2
  [repetition]=2 [telecommande]=2 [maj]=2
  [appli]=3
  [commandes]=4
  [plateforme]=5
  [programme]=6
)

fautes=0
faute() { echo "couches: $*" >&2; fautes=$((fautes + 1)); }

for chemin in "$src"/*/; do
  dossier=$(basename "$chemin")
  [ -n "${couche[$dossier]:-}" ] || { faute "src/$dossier has no layer: add it to scripts/couches.sh"; continue; }
done

while IFS=: read -r fichier ligne inclus; do
  relatif=${fichier#"$src"/}
  dossier=${relatif%%/*}
  cible=${inclus%%/*}
  [ -n "${couche[$dossier]:-}" ] || continue
  if [ -z "${couche[$cible]:-}" ]; then
    faute "src/$relatif:$ligne includes \"$inclus\", a folder with no layer"
  elif [ "$dossier" != "$cible" ] && { [ "${couche[$cible]}" -gt "${couche[$dossier]}" ] || [ "${couche[$dossier]}" -eq 1 ]; }; then
    faute "src/$relatif:$ligne includes \"$inclus\" (layer ${couche[$cible]}) from layer ${couche[$dossier]}"
  fi
done < <(grep -rnoE --include='*.h' --include='*.cpp' '^#include "[a-z_]+/[^"]+"' "$src" |
         sed -E 's/^([^:]+):([0-9]+):#include "(.*)"$/\1:\2:\3/')

while IFS=: read -r fichier ligne _; do
  relatif=${fichier#"$src"/}
  [ "${relatif%%/*}" = commandes ] || faute "src/$relatif:$ligne lists commands outside src/commandes/"
done < <(grep -rnE --include='*.cpp' 'appli::Commande\{|^ *Commande\{' "$src")

[ "$fautes" -eq 0 ] || { echo "couches: $fautes include(s) out of place" >&2; exit 1; }
echo "couches: every include goes down"
