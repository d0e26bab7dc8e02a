#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<name>/) from the tests'
fixtures and from files as the program writes them. Run from anywhere; existing seeds of the
same names are replaced, others left."""
import io
import json
import os
import struct
import tarfile

ICI = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(ICI)


def graine(cible, nom, octets):
    dossier = os.path.join(ICI, "corpus", cible)
    os.makedirs(dossier, exist_ok=True)
    if isinstance(octets, str):
        octets = octets.encode()
    with open(os.path.join(dossier, nom), "wb") as f:
        f.write(octets)


def lire(chemin):
    with open(os.path.join(TESTS, chemin), "rb") as f:
        return f.read()


def documents():
    for chemin in ["donnees/fixtures/defaut.json", "donnees/fixtures/petit.json",
                   "e2e/fixtures/salle-deux-lampes.json", "e2e/fixtures/ecran-sauvegarde.json",
                   "e2e/fixtures/salle-barres.json"]:
        graine("document", os.path.basename(chemin), lire(chemin))
    for chemin in ["donnees/fixtures/defaut.json", "donnees/fixtures/petit.json"]:
        profils = json.loads(lire(chemin)).get("profils", [])
        graine("fiches", os.path.basename(chemin), json.dumps(profils, ensure_ascii=False, indent=2))
        if profils:
            graine("fiches", "une-" + os.path.basename(chemin), json.dumps(profils[0], ensure_ascii=False))


def spectacle():
    graine("acte", "acte_complet.json", lire("spectacle/attendus/acte_complet.json"))
    graine("pistes", "pistes.blocs", lire("spectacle/attendus/pistes.blocs"))
    graine("pistes", "plus-recent.blocs", '{"format": 2, "voies": []}')
    graine("trames", "objet.piste.json", '{"autre":{"pas":[]},"pas":[[0,1,[[3,200,0]]],[5,2,[[4,100,1]]]]}')
    graine("trames", "tableau.piste.json", '[[[0,1,[[3,200,0]]],[5,2,[[4,100,1]]]]]')
    graine("trames", "cellules.piste.json", '{"pas":[[0,1,[[7,10,7],[7,20,0],[8,30,255]]]]}')


def soirees():
    morceaux = [{"acte": "morceau-1", "duree": 180.0, "synchro": False, "retouche": False, "illisible": False,
                 "erreur": None},
                {"acte": "morceau-2", "duree": 12.5, "synchro": True, "retouche": False, "illisible": False,
                 "erreur": "trop court"}]
    choix = {"style": "chaleureux", "couleurs": [], "intensite": "normale", "mouvements": True, "sans": [],
             "variante": 0}
    s = {"format": 1, "id": "soiree-1", "nom": "Bal d'été", "choix": choix, "fin": "noir", "morceaux": morceaux}
    graine("soiree", "soiree.json", json.dumps(s, ensure_ascii=False, indent=2))
    graine("soiree", "plus-recente.json", '{"format": 2, "nom": "  Bal  ", "fin": "noir"}')


def petits_fichiers():
    graine("cache_analyse", "cache.analyse",
           '{"format":1,"taille":1234,"empreinte":"0123456789abcdef","duree":2.5,"pas":0.02,'
           '"cretes":[0,12,255,40],"temps":[0.5,1.0,1.5],"forces":[89,120,255]}')
    graine("cache_analyse", "tableau.analyse", '[1,10,"fedcba9876543210",1.0,0.02,[1,2],[0.25],[200]]')
    graine("choix_boitier", "usb.json",
           '{\n  "confirme": "2025-10-23",\n  "modele": "enttec-dmx-usb-pro",\n  "port": "/dev/ttyUSB0",\n'
           '  "serie": "EN12\\"34",\n  "version": 1\n}')
    graine("choix_boitier", "reseau.json",
           '{\n  "adresse": "192.168.1.20",\n  "modele": "art-net",\n  "nom": "Noeud",\n  "univers": 0,\n'
           '  "version": 1\n}')
    graine("choix_boitier", "tableau.json", '[1, "sans"]')
    graine("telephones", "telecommande.json", json.dumps({"telephones": [
        {"id": "40e20100", "nom": "Téléphone", "jeton": "ab" * 32, "ajoute": 1700000000}]},
        ensure_ascii=False, indent=2))
    graine("telephones", "tableau.json", '[[["aa","Un","j",18446744073709551615]]]')


def reseau():
    graine("decouverte", "sonde", b"\x00FELTANES?")
    graine("decouverte", "sonde-longue", b"\x04FELTANES? et la suite")
    r = bytearray(239)
    r[0:8] = b"Art-Net\0"
    r[9] = 0x21
    r[19] = 0x02
    r[26:26 + 5] = b"Noeud"
    r[44:44 + 11] = "Nœud réseau".encode()[:11]
    r[173] = 1
    r[174] = 0x80
    r[182] = 0x80
    r[190] = 0x03
    r[201:207] = bytes([0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E])
    r[211] = 1
    un = bytes([20]) + struct.pack("<H", len(r)) + bytes(r)
    deux = bytearray(r)
    deux[211] = 2
    graine("artnet", "reponse", un)
    graine("artnet", "deux-reponses", un + bytes([20]) + struct.pack("<H", len(deux)) + bytes(deux))


def maj():
    flux = {"version": "0.15.0", "notes": "Nouveautés", "pub_date": "2026-01-01T00:00:00Z",
            "platforms": {"linux-x86_64": {"url": "https://127.0.0.1/orvanel.tar.xz", "signature": "c2ln"}}}
    graine("flux_maj", "plateformes", b"\x00" + json.dumps(flux, ensure_ascii=False).encode())
    graine("flux_maj", "seul", b"\x08" + b'{"version":"v1.0.0-beta.2+abc","url":"https://127.0.0.1/p","signature":"x"}')
    graine("flux_maj", "versions", b"\x01" + b"1.0.0\n1.0.0-alpha\n1.0.0-alpha.1\n1.0.0-beta.11+b\n1.0.0-rc.1\n2.0.0")
    graine("signature", "vraie-Ed", b"\x02")
    graine("signature", "vraie-ED", b"\x03")
    graine("signature", "cle", b"\x00" + b"dW50cnVzdGVkIGNvbW1lbnQ6IGNsZQpSV1FCQWdNRUJRWUhDRHVxTDBUYW5VZzFYd3FBZVNjT3cyZjVpc2JHeGZ6cXBOemVnUnpmYzBLZQ==")
    for nom, membres, xz in [
        ("normal.tar.xz", [("orvanel", tarfile.DIRTYPE, ""), ("orvanel/lisez-moi", tarfile.REGTYPE, "bonjour"),
                           ("orvanel/lien", tarfile.SYMTYPE, "lisez-moi")], True),
        ("normal.tar", [("a", tarfile.REGTYPE, "x"), ("b", tarfile.LNKTYPE, "a")], False),
        ("dehors.tar", [("../dehors/garde", tarfile.REGTYPE, "remplacé")], False),
        ("lien-dehors.tar", [("l", tarfile.SYMTYPE, "../dehors"), ("l/garde", tarfile.REGTYPE, "x")], False),
        ("peripherique.tar", [("d", tarfile.CHRTYPE, "")], False),
    ]:
        tampon = io.BytesIO()
        with tarfile.open(fileobj=tampon, mode="w:xz" if xz else "w", format=tarfile.USTAR_FORMAT) as tar:
            for chemin, sorte, contenu in membres:
                info = tarfile.TarInfo(chemin)
                info.type = sorte
                info.mtime = 1700000000
                info.mode = 0o755 if sorte == tarfile.DIRTYPE else 0o644
                if sorte in (tarfile.SYMTYPE, tarfile.LNKTYPE):
                    info.linkname = contenu
                    contenu = ""
                info.size = len(contenu.encode()) if sorte == tarfile.REGTYPE else 0
                tar.addfile(info, io.BytesIO(contenu.encode()))
        graine("paquet", nom, tampon.getvalue())


def intentions():
    def mouvement(de, vers, remplacer, lot, essentiel=True):
        return {"de": de, "essentiel": essentiel, "lot": lot, "remplacer": remplacer, "vers": vers}

    def record(*mouvements, dossiers=None):
        texte = {"format": 1, "mouvements": list(mouvements)}
        if dossiers is not None:
            texte["dossiers"] = dossiers
        return json.dumps(texte, ensure_ascii=False, indent=2, sort_keys=True)

    def note(graine_chemin, inode):
        return {"chemin": graine_chemin * 32, "relatif": "0123456789abcdef" * 2, "inode": inode,
                "systeme": 3472328296227680304}

    # The program's own records: an act and its lanes saved, a piece removed with its evening
    # changed, an evening trashed with its acts.
    graine("intention", "acte-et-pistes.json", record(
        mouvement("actes/morceau-1.json.nouveau", "actes/morceau-1.json", True, 0),
        mouvement("actes/morceau-1.blocs.nouveau", "actes/morceau-1.blocs", True, 0)))
    graine("intention", "morceau-retire.json", record(
        mouvement("actes/morceau-1.json", "actes/corbeille/morceau-1.json", False, 1),
        mouvement("actes/morceau-1.blocs", "actes/corbeille/morceau-1.blocs", False, 1, False),
        mouvement("soirees/soiree-1.json.nouveau", "soirees/soiree-1.json", True, 2)))
    graine("intention", "soiree-rangee.json", record(
        mouvement("soirees/soiree-1.json", "soirees/corbeille/soiree-1.json", False, 1),
        mouvement("actes/morceau-1.json", "actes/corbeille/morceau-1.json", False, 2, False),
        mouvement("actes/morceau-2.json", "actes/corbeille/morceau-2.json", False, 3, False)))
    # The same evening trashed as a record notes its folders, and a record noting a folder that
    # is none of the four.
    graine("intention", "soiree-rangee-notee.json", record(
        mouvement("soirees/soiree-1.json", "soirees/corbeille/soiree-1.json", False, 1),
        mouvement("actes/morceau-1.json", "actes/corbeille/morceau-1.json", False, 2, False),
        dossiers={"actes": note("a", 12), "actes/corbeille": note("b", 13), "soirees": note("c", 14),
                  "soirees/corbeille": note("d", 13)}))
    graine("intention", "dossier-inconnu.json", record(
        mouvement("actes/morceau-1.json", "actes/corbeille/morceau-1.json", False, 1),
        dossiers={"musiques": note("e", 2)}))
    # Hand-made ones: a path out of the folders, an alias of the acts folder, one entry reached
    # twice through the trash links, a replacing move from a link, the document.
    graine("intention", "dehors.json", record(mouvement("actes/morceau-1.json", "../dehors/garde", False, 0)))
    graine("intention", "alias.json", record(mouvement("actes/morceau-1.json", "alias/morceau-1.json", False, 0)))
    graine("intention", "deux-fois.json", record(
        mouvement("actes/corbeille/morceau-3.json", "soirees/corbeille/morceau-3.json", False, 0)))
    graine("intention", "lien.json", record(mouvement("actes/lien.json", "actes/morceau-2.json", False, 0),
                                            mouvement("actes/lien.json.nouveau", "actes/lien.json", True, 1)))
    graine("intention", "document.json", record(mouvement("donnees.json.nouveau", "donnees.json", True, 0)))


documents()
spectacle()
soirees()
petits_fichiers()
reseau()
maj()
intentions()
