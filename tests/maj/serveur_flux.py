#!/usr/bin/env python3
"""A test update server: HTTPS on 127.0.0.1, answering each path as the scenario file says.

    serveur_flux.py --cert C --key K --dossier D [--port P]

D/scenario.json maps a path to its answer, read again at every request:
    {"/orvanel/latest.json": {"statut": 200, "corps": "..."},
     "/paquet.tar.xz": {"statut": 200, "fichier": "/abs/path"},
     "/ailleurs": {"statut": 302, "entetes": {"Location": "https://..."}},
     "/muet": {"silence": true},
     "/lent": {"statut": 200, "fichier": "/abs/path", "debit": 2},
     "/sans-longueur": {"statut": 200, "corps": "...", "sans_longueur": true},
     "/morceaux": {"statut": 200, "corps": "...", "morceaux": true},
     "/gros": {"statut": 200, "octets": 1000000000, "longueur": 1000}}
"debit" sends the body at that many bytes per second; "sans_longueur" sends no Content-Length
and ends the body by closing the connection; "morceaux" sends no Content-Length either, the
body in chunks (Transfer-Encoding: chunked). "octets" is a body of that many bytes made as
they are sent, never held whole; "longueur" is the Content-Length announced whatever the body
(beside the chunks too).
A path missing from it gets 404. Each request is appended to D/requetes.log as one JSON line
{"chemin", "accept"}. The chosen port is printed as "port N" once the server listens.
"""
import argparse
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Gestionnaire(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        dossier = self.server.dossier
        with self.server.verrou, open(os.path.join(dossier, "requetes.log"), "a") as f:
            f.write(json.dumps({"chemin": self.path, "accept": self.headers.get("Accept")}) + "\n")
        try:
            with open(os.path.join(dossier, "scenario.json")) as f:
                scenario = json.load(f)
        except FileNotFoundError:
            scenario = {}
        reponse = scenario.get(self.path, {"statut": 404, "corps": ""})
        if reponse.get("silence"):
            self.server.arret.wait()
            return
        longueur, blocs = corps_de(reponse)
        self.send_response(reponse.get("statut", 200))
        for nom, valeur in reponse.get("entetes", {}).items():
            self.send_header(nom, valeur)
        if reponse.get("sans_longueur"):
            self.send_header("Connection", "close")
            self.close_connection = True
        elif reponse.get("morceaux"):
            self.send_header("Transfer-Encoding", "chunked")
        if "longueur" in reponse:
            self.send_header("Content-Length", str(reponse["longueur"]))
        elif not reponse.get("sans_longueur") and not reponse.get("morceaux") and reponse.get("statut", 200) != 204:
            self.send_header("Content-Length", str(longueur))
        self.end_headers()
        if reponse.get("statut", 200) == 204:
            return
        try:
            if "debit" in reponse:
                self.goutte_a_goutte(b"".join(blocs), reponse["debit"])
            elif reponse.get("morceaux"):
                self.par_morceaux(blocs)
            else:
                for bloc in blocs:
                    self.wfile.write(bloc)
        except OSError:
            self.close_connection = True  # the client gave up (a body past its limit)

    def par_morceaux(self, blocs, taille=16384):
        for bloc in blocs:
            for i in range(0, len(bloc), taille):
                morceau = bloc[i:i + taille]
                self.wfile.write(b"%x\r\n" % len(morceau) + morceau + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")

    def goutte_a_goutte(self, corps, debit):
        for i in range(len(corps)):
            if self.server.arret.wait(1 / debit):
                return
            self.wfile.write(corps[i:i + 1])


def corps_de(reponse):
    """The body's length and its bytes in blocks: a file, a text, or "octets" bytes made as
    they are sent."""
    if "octets" in reponse:
        taille = reponse["octets"]
        motif = bytes(range(256)) * 256

        def blocs():
            for debut in range(0, taille, len(motif)):
                yield motif[:min(len(motif), taille - debut)]
        return taille, blocs()
    if "fichier" in reponse:
        with open(reponse["fichier"], "rb") as f:
            corps = f.read()
    else:
        corps = reponse.get("corps", "").encode()
    return len(corps), [corps]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--dossier", required=True)
    p.add_argument("--port", type=int, default=0)
    a = p.parse_args()
    serveur = ThreadingHTTPServer(("127.0.0.1", a.port), Gestionnaire)
    serveur.daemon_threads = True
    serveur.dossier = a.dossier
    serveur.verrou = threading.Lock()
    serveur.arret = threading.Event()
    contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexte.load_cert_chain(a.cert, a.key)
    serveur.socket = contexte.wrap_socket(serveur.socket, server_side=True)
    print("port", serveur.server_address[1], flush=True)
    try:
        serveur.serve_forever()
    finally:
        serveur.arret.set()


if __name__ == "__main__":
    sys.exit(main())
