#!/usr/bin/python3
"""A small desktop session manager for the end-to-end tests: org.gnome.SessionManager on the
session bus it is given, as GTK's session client meets it.

Clients register (RegisterClient) and get an object path that sends them the session's
signals. On the line "fin" on its standard input it ends the session as a logout does: it asks
every client whether the session may end (QueryEndSession), waits for their answers (at most
10 s), then tells them that it ends (EndSession) and waits for their answers again. What
happens is written on its standard output, one JSON object per line:
  {"pret": true}                                  the name is owned
  {"inscrit": path, "application": id}            a client registered
  {"reponse": signal, "client": path, "ok": bool, "raison": text}
                                                  a client answered QueryEndSession or EndSession
  {"desinscrit": path}                            a client left
  {"emis": signal}                                a signal was sent to every client
"""
import json
import sys

from gi.repository import Gio, GLib

GESTIONNAIRE = """<node><interface name='org.gnome.SessionManager'>
  <method name='RegisterClient'>
    <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='o' direction='out'/>
  </method>
  <method name='UnregisterClient'><arg type='o' direction='in'/></method>
  <method name='Inhibit'>
    <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>
    <arg type='u' direction='in'/><arg type='u' direction='out'/>
  </method>
  <method name='Uninhibit'><arg type='u' direction='in'/></method>
  <method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>
</interface></node>"""

CLIENT = """<node><interface name='org.gnome.SessionManager.ClientPrivate'>
  <method name='EndSessionResponse'><arg type='b' direction='in'/><arg type='s' direction='in'/></method>
  <signal name='Stop'/>
  <signal name='QueryEndSession'><arg type='u'/></signal>
  <signal name='EndSession'><arg type='u'/></signal>
  <signal name='CancelEndSession'/>
</interface></node>"""

ATTENTE_REPONSES_MS = 10000

clients = {}  # path -> bus name of the client
phase = {"signal": None, "attendues": set(), "suite": None}
connexion = None


def dire(**objet):
    print(json.dumps(objet), flush=True)


def emettre(signal):
    phase["signal"] = signal
    phase["attendues"] = set(clients)
    for chemin, nom in clients.items():
        connexion.emit_signal(nom, chemin, "org.gnome.SessionManager.ClientPrivate", signal,
                              GLib.Variant("(u)", (0,)))
    dire(emis=signal)


def phase_suivante():
    suite, phase["suite"] = phase["suite"], None
    if suite:
        suite()


def attendre_reponses(suite):
    phase["suite"] = suite
    if not phase["attendues"]:
        phase_suivante()
        return
    GLib.timeout_add(ATTENTE_REPONSES_MS, lambda: (phase_suivante(), False)[1])


def finir_session():
    emettre("QueryEndSession")
    attendre_reponses(lambda: (emettre("EndSession"), attendre_reponses(None)))


def appel_client(_conn, _expediteur, chemin, _interface, methode, parametres, invocation):
    if methode == "EndSessionResponse":
        ok, raison = parametres.unpack()
        dire(reponse=phase["signal"], client=chemin, ok=ok, raison=raison)
        phase["attendues"].discard(chemin)
        invocation.return_value(None)
        if not phase["attendues"]:
            phase_suivante()
        return
    invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", methode)


def appel(conn, expediteur, _chemin, _interface, methode, parametres, invocation):
    if methode == "RegisterClient":
        application, _demarrage = parametres.unpack()
        chemin = "/org/gnome/SessionManager/Client%d" % (len(clients) + 1)
        clients[chemin] = expediteur
        interface = Gio.DBusNodeInfo.new_for_xml(CLIENT).interfaces[0]
        conn.register_object(chemin, interface, appel_client, None, None)
        dire(inscrit=chemin, application=application)
        invocation.return_value(GLib.Variant("(o)", (chemin,)))
    elif methode == "UnregisterClient":
        (chemin,) = parametres.unpack()
        clients.pop(chemin, None)
        phase["attendues"].discard(chemin)
        dire(desinscrit=chemin)
        invocation.return_value(None)
    elif methode == "Inhibit":
        invocation.return_value(GLib.Variant("(u)", (1,)))
    elif methode == "IsInhibited":
        invocation.return_value(GLib.Variant("(b)", (False,)))
    else:
        invocation.return_value(None)


def nom_acquis(conn, _nom):
    global connexion
    connexion = conn
    interface = Gio.DBusNodeInfo.new_for_xml(GESTIONNAIRE).interfaces[0]
    conn.register_object("/org/gnome/SessionManager", interface, appel, None, None)
    dire(pret=True)


def ligne_lue(canal, _condition):
    ligne = canal.readline()
    if not ligne:
        boucle.quit()
        return False
    if ligne.strip() == "fin":
        finir_session()
    return True


def nom_perdu(_conn, _nom):
    dire(erreur="the name org.gnome.SessionManager could not be owned")
    boucle.quit()


boucle = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.gnome.SessionManager", Gio.BusNameOwnerFlags.NONE,
                 None, nom_acquis, nom_perdu)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP,
                  ligne_lue)
boucle.run()
