#!/usr/bin/env python3
"""Raw-socket cases of the phone server, run by serveur_telephones_test.cpp inside its private
network namespace, against a server on port 47800 whose handler echoes the request as JSON.

Usage: serveur_brut.py SECTION   (lecture, lecture_simple, limites, panne, epuisement, ipv6, decouverte, decouverte_ipv6)
epuisement reads the server process's id from SERVEUR_PID.
Exits 0 when every case of the section holds; prints each failure.
"""
import json
import os
import socket
import struct
import subprocess
import sys
import time

PORT = 47800
PORT_DECOUVERTE = 47801
ILLISIBLE = {"erreur": "Requête illisible."}
echecs = []


def verifier(condition, message):
    if not condition:
        echecs.append(message)
        print("ÉCHEC :", message, flush=True)


def connecter(source="127.0.0.1", hote="127.0.0.1", famille=socket.AF_INET):
    s = socket.socket(famille, socket.SOCK_STREAM)
    s.settimeout(30)
    if famille == socket.AF_INET:
        s.bind((source, 0))
    s.connect((hote, PORT))
    return s


def lire_jusqu_a_la_fin(s):
    """Everything until the server closes; a reset is reported as such."""
    morceaux = []
    while True:
        try:
            m = s.recv(65536)
        except ConnectionResetError:
            return b"".join(morceaux), True
        if not m:
            return b"".join(morceaux), False
        morceaux.append(m)


def decouper(reponse):
    """(status, headers as a list of lines, body) of a raw reply."""
    tete, _, corps = reponse.partition(b"\r\n\r\n")
    lignes = tete.decode("utf-8").split("\r\n")
    statut = int(lignes[0].split(" ")[1]) if lignes[0].startswith("HTTP/1.1 ") else None
    return statut, lignes, corps


# How long the server goes on reading what a client still sends after its reply.
DELAI_VIDANGE = 1.0


def envoyer_et_lire(octets, source, hote, famille):
    """(the whole reply, whether it ended in a reset, the seconds this client spent sending)."""
    s = connecter(source, hote, famille)
    try:
        debut = time.monotonic()
        s.sendall(octets)
        envoi = time.monotonic() - debut
        reponse, coupee = lire_jusqu_a_la_fin(s)
    finally:
        s.close()
    return reponse, coupee, envoi


def echanger(octets, source="127.0.0.1", hote="127.0.0.1", famille=socket.AF_INET):
    """Sends the bytes, reads the whole reply; checks the reply's frame on the way. A reset
    after this client was itself held back, mid-send, longer than the server reads after its
    reply says nothing of the server (the starved machine kept the bytes from it): that
    exchange is made again, three times at most."""
    for essai in range(3):
        reponse, coupee, envoi = envoyer_et_lire(octets, source, hote, famille)
        if not (coupee and envoi > DELAI_VIDANGE):
            break
        print(f"# envoi retenu {envoi:.1f} s par la machine, échange refait", flush=True)
    statut, lignes, corps = decouper(reponse)
    verifier(not coupee, f"connexion coupée (reset) pour {octets[:60]!r}")
    verifier("Connection: close" in lignes, f"pas de Connection: close pour {octets[:60]!r}")
    verifier(f"Content-Length: {len(corps)}" in lignes, f"longueur annoncée fausse pour {octets[:60]!r}")
    verifier("Content-Type: application/json; charset=utf-8" in lignes and "Cache-Control: no-store" in lignes,
             f"en-têtes fixes absents pour {octets[:60]!r}")
    return statut, json.loads(corps) if corps else None


def cas_lecture():
    ok = lambda attendu: (200, attendu)
    illisible = (400, ILLISIBLE)
    # (name, request bytes, expected status, expected fields of the echo or the error body)
    cas = [
        ("CR LF", b"GET /etat HTTP/1.1\r\nx-jeton: abc\r\n\r\n",
         ok({"methode": "GET", "chemin": "/etat", "parametres": "", "jeton": "abc", "taille": 0})),
        ("LF seul", b"POST /volume HTTP/1.1\nContent-Length: 2\n\n{}", ok({"chemin": "/volume", "corps": "{}"})),
        ("sans version", b"GET /bonjour\r\n\r\n", ok({"chemin": "/bonjour"})),
        ("version quelconque", b"get  /a\tXYZ/9 en trop\r\n\r\n", ok({"methode": "get", "chemin": "/a"})),
        ("un seul mot", b"GET\r\n\r\n", illisible),
        ("première ligne vide", b"\r\n\r\n", illisible),
        ("casse des noms", b"GET / HTTP/1.1\r\nX-JeToN: z\r\nCONTENT-LENGTH: 1\r\n\r\nq", ok({"jeton": "z", "corps": "q"})),
        ("jeton rogné", b"GET / HTTP/1.1\r\nx-jeton:   t1 \t\r\n\r\n", ok({"jeton": "t1"})),
        ("jeton vide", b"GET / HTTP/1.1\r\nx-jeton:\r\n\r\n", ok({"jeton": None})),
        ("jeton blanc", b"GET / HTTP/1.1\r\nx-jeton:    \r\n\r\n", ok({"jeton": None})),
        ("le dernier jeton", b"GET / HTTP/1.1\r\nx-jeton: a\r\nx-jeton: b\r\n\r\n", ok({"jeton": "b"})),
        ("un jeton vide n'efface pas", b"GET / HTTP/1.1\r\nx-jeton: a\r\nx-jeton: \r\n\r\n", ok({"jeton": "a"})),
        ("ligne sans deux-points", b"GET / HTTP/1.1\r\nbizarre\r\n\r\n", ok({"chemin": "/"})),
        ("Content-Length +5", b"POST / HTTP/1.1\r\nContent-Length: +5\r\n\r\nhello", ok({"corps": "hello"})),
        ("Content-Length -5", b"POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\nhello", illisible),
        ("Content-Length vide", b"POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", illisible),
        ("Content-Length +", b"POST / HTTP/1.1\r\nContent-Length: +\r\n\r\n", illisible),
        ("Content-Length 5a", b"POST / HTTP/1.1\r\nContent-Length: 5a\r\n\r\nhello", illisible),
        ("Content-Length 2^64", b"POST / HTTP/1.1\r\nContent-Length: 18446744073709551616\r\n\r\n", illisible),
        ("Content-Length 2^64-1", b"POST / HTTP/1.1\r\nContent-Length: 18446744073709551615\r\n\r\n", illisible),
        ("le dernier Content-Length", b"POST / HTTP/1.1\r\nContent-Length: 9\r\nContent-Length: 2\r\n\r\nab",
         ok({"corps": "ab"})),
        ("Transfer-Encoding ignoré", b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         ok({"taille": 0})),
        ("deux ?", b"GET /a?b=1?c=2 HTTP/1.1\r\n\r\n", ok({"chemin": "/a", "parametres": "b=1?c=2"})),
        ("? seul", b"GET /a? HTTP/1.1\r\n\r\n", ok({"chemin": "/a", "parametres": ""})),
        ("UTF-8 invalide dans la ligne", b"GET /\xff HTTP/1.1\r\n\r\n", illisible),
        ("UTF-8 invalide dans un en-tête", b"GET / HTTP/1.1\r\nx-a: \xc3\x28\r\n\r\n", illisible),
        ("UTF-8 valide", "GET /é HTTP/1.1\r\n\r\n".encode(), ok({"chemin": "/é"})),
        ("corps de 16384", b"POST / HTTP/1.1\r\nContent-Length: 16384\r\n\r\n" + b"x" * 16384, ok({"taille": 16384})),
        ("corps de 16385", b"POST / HTTP/1.1\r\nContent-Length: 16385\r\n\r\n" + b"x" * 16385, illisible),
        ("tête de plus de 32768", b"GET / HTTP/1.1\r\nx-a: " + b"a" * 40000 + b"\r\n\r\n", illisible),
        ("tête et corps de plus de 32768",
         b"POST / HTTP/1.1\r\nx-a: " + b"a" * 20000 + b"\r\nContent-Length: 16000\r\n\r\n" + b"y" * 16000, illisible),
        ("deuxième requête jamais vue", b"GET /un HTTP/1.1\r\n\r\nGET /deux HTTP/1.1\r\n\r\n", ok({"chemin": "/un"})),
    ]
    for nom, octets, (statut, attendu) in cas:
        recu_statut, corps = echanger(octets)
        verifier(recu_statut == statut, f"{nom} : statut {recu_statut}, attendu {statut}")
        if statut != 200:
            verifier(corps == attendu, f"{nom} : corps {corps}")
            continue
        for cle, valeur in attendu.items():
            verifier(corps is not None and corps.get(cle) == valeur,
                     f"{nom} : {cle} = {None if corps is None else corps.get(cle)!r}, attendu {valeur!r}")


def cas_refus_lus_entiers():
    """A refused body, and an oversize head, are answered with a reply the client reads whole,
    however the bytes cross: 100 times each, never a reset."""
    for nom, octets in [("16385", b"POST / HTTP/1.1\r\nContent-Length: 16385\r\n\r\n" + b"x" * 16385),
                        ("tête", b"GET / HTTP/1.1\r\nx-a: " + b"a" * 40000 + b"\r\n\r\n")]:
        recus = 0
        for _ in range(100):
            statut, corps = echanger(octets)
            recus += statut == 400 and corps == ILLISIBLE
        verifier(recus == 100, f"{nom} : {recus} réponses 400 lues entières sur 100")


def cas_adresses():
    for source, hote in [("127.0.0.1", "127.0.0.1"), ("127.0.0.5", "127.0.0.2")]:
        _, corps = echanger(b"GET / HTTP/1.1\r\n\r\n", source, hote)
        verifier(corps["adresse_pc"] == hote and corps["adresse_telephone"] == source,
                 f"adresses {corps['adresse_pc']} / {corps['adresse_telephone']} pour {source} → {hote}")


def cas_attentes():
    """Clients that stall get the 400 about 3 s after connecting, then EOF."""
    for nom, octets in [("après la tête", b"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n"),
                        ("corps court", b"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab"),
                        ("tête inachevée", b"GET / HTTP/1.1\r\nx-a: b\r\n"),
                        ("rien", b"")]:
        debut = time.monotonic()
        s = connecter()
        s.sendall(octets)
        reponse, coupee = lire_jusqu_a_la_fin(s)
        duree = time.monotonic() - debut
        s.close()
        statut, lignes, corps = decouper(reponse)
        verifier(not coupee and statut == 400 and json.loads(corps) == ILLISIBLE, f"{nom} : {reponse[:80]!r}")
        verifier(2.5 <= duree < 20, f"{nom} : réponse après {duree:.2f} s")


def requete_tenue(source, cle, duree=60):
    """A connection from `source` whose request the handler holds until `cle` is released,
    at most `duree` seconds."""
    s = connecter(source)
    s.sendall(f"GET /attendre?duree={duree}&cle={cle} HTTP/1.1\r\n\r\n".encode())
    return s


def pupitre(ordre):
    """The test's desk, outside the server's limits: its answer is the places held."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(30)
    s.sendto(ordre.encode(), ("127.0.0.1", 47999))
    total = int(s.recvfrom(64)[0])
    s.close()
    return total


def total_places():
    return pupitre("places")


def liberer(cle):
    pupitre("liberer " + cle)


def attendre(condition, message, delai=30):
    fin = time.monotonic() + delai
    while time.monotonic() < fin:
        if condition():
            return True
        time.sleep(0.05)
    verifier(False, message)
    return False


_libres_depuis = [None]


# True once no place has been taken for `duree` seconds in a row (polled).
def libres_depuis(duree):
    maintenant = time.monotonic()
    if total_places() != 0:
        _libres_depuis[0] = None
        return False
    if _libres_depuis[0] is None:
        _libres_depuis[0] = maintenant
    return maintenant - _libres_depuis[0] >= duree


def refusee_sans_octet(source):
    s = connecter(source)
    try:
        s.sendall(b"GET / HTTP/1.1\r\n\r\n")
    except (BrokenPipeError, ConnectionResetError):
        pass
    reponse, _ = lire_jusqu_a_la_fin(s)
    s.close()
    return reponse == b""


def liberer_tout(tenues):
    """Lets every held request go, checks each got its answer, waits for every place back."""
    liberer("*")
    for s in tenues:
        statut = decouper(lire_jusqu_a_la_fin(s)[0])[0]
        verifier(statut == 200, f"une connexion tenue répond {statut}")
        s.close()
    attendre(lambda: total_places() == 0, "des places ne sont pas rendues")
    pupitre("retenir")


def cas_limites():
    # Four from one address are served, a fifth is closed with zero bytes.
    tenues = [requete_tenue("127.0.0.2", f"a{i}") for i in range(4)]
    attendre(lambda: total_places() == 4, "les quatre connexions de 127.0.0.2 ne tiennent pas leur place")
    verifier(refusee_sans_octet("127.0.0.2"), "une cinquième connexion de 127.0.0.2 a reçu des octets")
    liberer("a0")
    statut = decouper(lire_jusqu_a_la_fin(tenues[0])[0])[0]
    verifier(statut == 200, f"la connexion libérée répond {statut}")
    tenues[0].close()
    # Once one has ended, one more is served (its place comes back just after the reply).
    attendre(lambda: total_places() == 3, "la place libérée ne revient pas")
    tenues[0] = requete_tenue("127.0.0.2", "a4")
    attendre(lambda: total_places() == 4, "la connexion suivante n'est pas servie")
    # 8 × 4 from 127.0.0.2 to .9: a 33rd, from a ninth address, is closed unanswered.
    for k in range(3, 10):
        tenues += [requete_tenue(f"127.0.0.{k}", f"b{k}{i}") for i in range(4)]
    attendre(lambda: total_places() == 32, "les 32 places ne sont pas prises")
    verifier(refusee_sans_octet("127.0.0.10"), "une 33e connexion a reçu des octets")
    liberer_tout(tenues)
    # Every place is back: 4 from each of the addresses are served again.
    encore = [requete_tenue(f"127.0.0.{k}", f"c{k}{i}") for k in range(2, 10) for i in range(4)]
    attendre(lambda: total_places() == 32, "les places rendues ne servent plus")
    liberer_tout(encore)


def cas_panne():
    s = connecter()
    s.sendall(b"GET /exception HTTP/1.1\r\n\r\n")
    reponse, _ = lire_jusqu_a_la_fin(s)
    s.close()
    verifier(reponse == b"", f"un traitant en panne a répondu {reponse[:80]!r}")
    # A phone that resets the connection before its reply: the reply's send fails without
    # a signal that would end the program, and the place comes back.
    for _ in range(4):
        s = connecter()
        s.sendall(b"GET /attendre?duree=1&cle=rst HTTP/1.1\r\n\r\n")
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        s.close()
    # The server may not have taken them yet: the places must stay free for longer than a
    # handler's wait before they count as given back.
    attendre(lambda: libres_depuis(2.0), "les places des connexions coupées ne reviennent pas")
    # Its place came back: four more from the same address are still served.
    for _ in range(8):
        statut, _ = echanger(b"GET / HTTP/1.1\r\n\r\n")
        verifier(statut == 200, f"après la panne : {statut}")


def processeur_du_serveur():
    """Processor time the server's process has used so far, seconds (user + system)."""
    with open(f"/proc/{os.environ['SERVEUR_PID']}/stat") as f:
        champs = f.read().rsplit(")", 1)[1].split()
    return (int(champs[11]) + int(champs[12])) / os.sysconf("SC_CLK_TCK")


def cas_epuisement():
    # The server's process has descriptors for three connections only.
    tenues = [requete_tenue("127.0.0.1", "e") for _ in range(3)]
    attendre(lambda: total_places() == 3, "les trois connexions ne tiennent pas leur place")
    # A fourth waits in the queue: accept fails for want of a descriptor, again and again.
    # Spinning on it would take a processor's share even on a loaded machine; pausing
    # between tries costs next to nothing.
    quatrieme = connecter()
    quatrieme.sendall(b"GET /bonjour HTTP/1.1\r\n\r\n")
    avant = processeur_du_serveur()
    time.sleep(3)
    depense = processeur_du_serveur() - avant
    quatrieme.setblocking(False)
    try:
        verifier(False, f"la quatrième connexion est servie sans descripteur libre : {quatrieme.recv(200)!r}")
    except BlockingIOError:
        pass
    quatrieme.setblocking(True)
    quatrieme.settimeout(30)
    verifier(total_places() == 3, f"{total_places()} places prises au lieu de 3")
    verifier(depense < 0.1, f"la boucle d'accept tourne à vide : {depense:.2f} s de processeur en 3 s")
    # Descriptors freed: the three are answered, then the fourth is served.
    liberer("e")
    for s in tenues:
        statut = decouper(lire_jusqu_a_la_fin(s)[0])[0]
        verifier(statut == 200, f"une connexion tenue répond {statut}")
        s.close()
    statut = decouper(lire_jusqu_a_la_fin(quatrieme)[0])[0]
    verifier(statut == 200, f"la quatrième connexion répond {statut} une fois les descripteurs libérés")
    quatrieme.close()
    attendre(lambda: total_places() == 0, "des places ne sont pas rendues")


def cas_ipv6():
    statut, corps = echanger(b"GET / HTTP/1.1\r\n\r\n", hote="::1", famille=socket.AF_INET6)
    verifier(statut == 200 and corps["adresse_pc"] == "::1", f"IPv6 : {corps}")
    try:
        connecter().close()
        verifier(False, "une écoute IPv6 accepte un client IPv4")
    except ConnectionRefusedError:
        pass


def sonder(s, octets):
    s.sendto(octets, ("127.0.0.1", PORT_DECOUVERTE))


def cas_decouverte():
    # socat sends the probe from a port of its own and prints what comes back to that port.
    sortie = subprocess.run(["socat", "-T", "10", "-", "UDP4:127.0.0.1:47801,sourceport=40123"],
                            input=b"FELTANES?", capture_output=True, timeout=60).stdout
    verifier(sortie == b'{"feltanes":1,"nom":"PC","port":47800}', f"socat a reçu {sortie!r}")
    # Datagrams that are not probes get nothing: each is followed by a true probe, and the
    # first datagram back must be the probe's answer (a "plus" marks it).
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(30)
    s.bind(("127.0.0.7", 0))
    for nom, octets in [("8 octets", b"FELTANES"), ("minuscules", b"feltanes?"), ("décalée", b"xFELTANES?"),
                        ("1600 octets", b"FELTANES?" + b"x" * 1591), ("vide", b"")]:
        sonder(s, octets)
        sonder(s, b"FELTANES?plus")
        recu, de = s.recvfrom(2048)
        verifier(recu == b'{"feltanes":1,"nom":"PC","port":47800}' and de == ("127.0.0.1", PORT_DECOUVERTE),
                 f"{nom} : {recu!r} de {de}")
        s.settimeout(0.3)
        try:
            encore = s.recvfrom(2048)
            verifier(False, f"{nom} : une seconde réponse {encore!r}")
        except socket.timeout:
            pass
        s.settimeout(30)
    # Two probes, two answers, to the source port.
    sonder(s, b"FELTANES?")
    sonder(s, b"FELTANES?")
    verifier(s.recvfrom(2048)[0] == s.recvfrom(2048)[0], "deux sondes, deux réponses")
    s.close()


def cas_decouverte_ipv6():
    # The server listens on ::1: the discovery answers there too, from ::1 port 47801.
    s = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    s.settimeout(30)
    s.bind(("::1", 0))
    s.sendto(b"FELTANES?", ("::1", PORT_DECOUVERTE))
    recu, de = s.recvfrom(2048)
    verifier(recu == b'{"feltanes":1,"nom":"PC","port":47800}' and de[:2] == ("::1", PORT_DECOUVERTE),
             f"IPv6 : {recu!r} de {de}")
    s.close()
    statut, corps = echanger(b"GET / HTTP/1.1\r\n\r\n", hote="::1", famille=socket.AF_INET6)
    verifier(statut == 200 and corps["adresse_pc"] == "::1", f"IPv6 : {corps}")


SECTIONS = {
    "lecture": [cas_lecture, cas_adresses, cas_refus_lus_entiers, cas_attentes],
    "lecture_simple": [lambda: verifier(echanger(b"GET / HTTP/1.1\r\n\r\n")[0] == 200, "le serveur ne répond pas")],
    "limites": [cas_limites],
    "panne": [cas_panne],
    "epuisement": [cas_epuisement],
    "ipv6": [cas_ipv6],
    "decouverte": [cas_decouverte],
    "decouverte_ipv6": [cas_decouverte_ipv6],
}

if __name__ == "__main__":
    for cas in SECTIONS[sys.argv[1]]:
        try:
            cas()
        except Exception as e:  # a case that breaks is a failure, the others still run
            verifier(False, f"{getattr(cas, '__name__', 'cas')} : {type(e).__name__} {e}")
    sys.exit(1 if echecs else 0)
