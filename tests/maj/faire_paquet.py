#!/usr/bin/env python3
"""Makes a test release package (.tar.xz) from a JSON list of members.

    faire_paquet.py <package.tar.xz> <members.json>

Each member: {"nom": path, "type": "fichier" | "dossier" | "lien" | "lien_dur" |
"peripherique" | "fifo", "contenu": text, "mode": octal number, "cible": link target}.
Any path is written as given ("../x", "/abs" included): the tests make hostile packages too.
"""
import io
import json
import sys
import tarfile

TYPES = {
    "fichier": tarfile.REGTYPE,
    "dossier": tarfile.DIRTYPE,
    "lien": tarfile.SYMTYPE,
    "lien_dur": tarfile.LNKTYPE,
    "peripherique": tarfile.CHRTYPE,
    "fifo": tarfile.FIFOTYPE,
}


def main():
    sortie, description = sys.argv[1], sys.argv[2]
    with open(description) as f:
        membres = json.load(f)
    with tarfile.open(sortie, "w:xz", format=tarfile.PAX_FORMAT) as tar:
        for m in membres:
            info = tarfile.TarInfo(m["nom"])
            info.type = TYPES[m.get("type", "fichier")]
            info.mode = m.get("mode", 0o755 if info.type == tarfile.DIRTYPE else 0o644)
            info.mtime = 1700000000
            if "cible" in m:
                info.linkname = m["cible"]
            donnees = m.get("contenu", "").encode()
            if info.type == tarfile.REGTYPE:
                info.size = len(donnees)
                tar.addfile(info, io.BytesIO(donnees))
            else:
                tar.addfile(info)


if __name__ == "__main__":
    main()
