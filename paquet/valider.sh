#!/usr/bin/env bash
# Validates the desktop identity with the desktop's own tools: the entry as the installation
# writes it (absolute, quoted Exec) with desktop-file-validate, the AppStream metadata with
# appstreamcli (no network).
set -euo pipefail
cd "$(dirname "$0")"
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
sed 's|@EXEC@|"/home/utilisateur/.local/bin/orvanel"|' fr.kervalsoft.feltanes.desktop.in >"$dossier/fr.kervalsoft.feltanes.desktop"
desktop-file-validate "$dossier/fr.kervalsoft.feltanes.desktop"
appstreamcli validate --no-net fr.kervalsoft.feltanes.metainfo.xml
