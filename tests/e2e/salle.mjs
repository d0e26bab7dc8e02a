// A room for the end-to-end tests: a data folder holding a document and a box choice, the
// program started inside the fake USB serial box's namespace, and the frames the box receives,
// read from the other end of its pseudo-terminal with their arrival times.
import { execFileSync, spawn } from "node:child_process";
import { closeSync, existsSync, mkdirSync, openSync, readFileSync, readSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { attendreEcran, ecouterMessages } from "./ecran.mjs";
import { Programme, dossierEssai, jusqua } from "./programme.mjs";

const ici = path.dirname(fileURLToPath(import.meta.url));
export const fixtures = path.join(ici, "fixtures");
export const IDENTIFIANT = "fr.kervalsoft.feltanes";
// The box choice ("boitier.json") of the fake USB box that `ouvrirAvecBoitier` plugs in.
export const CHOIX_BOITIER_USB = JSON.stringify({ modele: "enttec-dmx-usb-pro", port: "/dev/ttyUSB7", serie: "A1B2C3D4", version: 1 });

// The shared test tools: beside the clone, or where ORVANEL_OUTILS_PARTAGES says.
export function outilPartage(nom) {
  const dossier = process.env.ORVANEL_OUTILS_PARTAGES ?? path.resolve(ici, "../../../shared/tools");
  const outil = path.join(dossier, nom);
  if (!existsSync(outil)) throw new Error(`${outil} not found (ORVANEL_OUTILS_PARTAGES names the folder)`);
  return outil;
}

export function dossierDonnees(essai) {
  return path.join(essai.env.XDG_DATA_HOME, IDENTIFIANT);
}

// A temporary home whose data folder holds the given files (name → text).
export function essaiAvec(fichiers) {
  const essai = dossierEssai();
  const dossier = dossierDonnees(essai);
  mkdirSync(dossier, { recursive: true, mode: 0o700 });
  for (const [nom, texte] of Object.entries(fichiers)) writeFileSync(path.join(dossier, nom), texte);
  return essai;
}

export function fixture(nom) {
  return readFileSync(path.join(fixtures, nom), "utf8");
}

// The program with a USB box on a pty (/dev/ttyUSB7, 0403:6001); what the program writes to
// it is copied from /dev/ttyPEER into a file of the temporary home.
export async function ouvrirAvecBoitier(essai) {
  const octets = path.join(essai.racine, "boitier.octets");
  writeFileSync(octets, "");
  const programme = await Programme.ouvrir(
    { PEER_CMD: `exec cat /dev/ttyPEER >> '${octets}'` },
    { essai, avant: [outilPartage("fake-usb-serial.sh")] });
  return { programme, boitier: new Boitier(octets) };
}

// The "DMX USB Pro" frames found in the bytes the box received: 0x7E, label 6, length 513
// (LSB, MSB), start code 0, the 512 channels, 0xE7. Other messages are passed over.
export function lireMessages(octets) {
  const trames = [];
  let i = 0;
  while (i + 5 <= octets.length) {
    if (octets[i] !== 0x7e) {
      ++i;
      continue;
    }
    const longueur = octets[i + 2] | (octets[i + 3] << 8);
    const fin = i + 4 + longueur;
    if (fin >= octets.length) break;
    if (octets[fin] !== 0xe7) {
      ++i;
      continue;
    }
    if (octets[i + 1] === 6 && longueur === 513 && octets[i + 4] === 0) trames.push(octets.subarray(i + 5, fin));
    i = fin + 1;
  }
  return { trames, lus: i };
}

// The output thread's period: one frame to the box every 33 ms of the program's clock.
export const PERIODE_SORTIE_MS = 33;

// The frames of the box as they arrive, each with the time it was read (every 5 ms).
export class Boitier {
  constructor(fichier) {
    this.fichier = fichier;
    this.position = 0;
    this.reste = Buffer.alloc(0);
    this.trames = [];
    this.minuterie = setInterval(() => this.lire(), 5);
    this.minuterie.unref();
  }

  lire() {
    const morceaux = [this.reste];
    const fd = openSync(this.fichier, "r");
    try {
      for (;;) {
        const morceau = Buffer.alloc(1 << 16);
        const n = readSync(fd, morceau, 0, morceau.length, this.position);
        if (n <= 0) break;
        this.position += n;
        morceaux.push(morceau.subarray(0, n));
      }
    } finally {
      closeSync(fd);
    }
    if (morceaux.length === 1) return;
    const octets = Buffer.concat(morceaux);
    const { trames, lus } = lireMessages(octets);
    const quand = performance.now();
    // `numero` counts the frames: the program's own clock (one frame per 33 ms of its output
    // thread), where `quand` is this runner's, late on a busy machine.
    for (const t of trames) this.trames.push({ quand, numero: this.trames.length, canaux: Array.from(t) });
    this.reste = Buffer.from(octets.subarray(lus));
  }

  // The channels `debut`..`debut + n - 1` (counted from 1) of a frame.
  static canaux(trame, debut, n) {
    return trame.canaux.slice(debut - 1, debut - 1 + n);
  }

  derniere() {
    this.lire();
    return this.trames.at(-1);
  }

  // Once the program has ended: reads until nothing more comes (the box's relay still carries
  // its last frames a moment later); gives every frame's channels.
  async toutLu() {
    let vues = -1;
    await jusqua(() => {
      this.lire();
      const calme = this.trames.length === vues;
      vues = this.trames.length;
      return calme;
    }, "the box keeps receiving frames", 10000, 300);
    return this.trames.map((t) => t.canaux);
  }

  // The program's time between two frames received, in ms, told by its own output cycle.
  static entre(a, b) {
    return (b.numero - a.numero) * PERIODE_SORTIE_MS;
  }

  // The first frame read at or after `depuis` (performance.now()) that satisfies `voulue`.
  async attendre(voulue, quoi, { depuis = 0, delai = 5000 } = {}) {
    let vues = 0;
    try {
      return await jusqua(() => {
        this.lire();
        for (; vues < this.trames.length; ++vues) {
          const t = this.trames[vues];
          if (t.quand >= depuis && voulue(t.canaux)) return t;
        }
        return null;
      }, `the box never received ${quoi}`, delai, 5);
    } catch (e) {
      throw new Error(`${e.message}; channels 1 to 24 of the last frame: ${JSON.stringify(this.trames.at(-1)?.canaux.slice(0, 24))}`);
    }
  }

  // The flashes since `depuis` (performance.now()) of a lamp whose channels are `debut`..
  // `debut + n - 1`: the frames where its highest level jumps up by 60 or more.
  eclairs(depuis, debut, n) {
    this.lire();
    const niveau = (t) => Math.max(...Boitier.canaux(t, debut, n));
    const t = this.trames.filter((x) => x.quand >= depuis);
    let eclairs = 0;
    for (let i = 1; i < t.length; ++i) if (niveau(t[i]) - niveau(t[i - 1]) >= 60) ++eclairs;
    return eclairs;
  }

  arreter() {
    clearInterval(this.minuterie);
  }
}

// The first channels of a frame equal the given values, from channel `debut`.
export function aux(canaux, debut, valeurs) {
  return valeurs.every((v, i) => canaux[debut - 1 + i] === v);
}

// A PulseAudio daemon of this test only: its own runtime folder and socket, a null sink "spk".
export function demarrerPulse(racine) {
  const dossier = path.join(racine, "pulse");
  mkdirSync(path.join(dossier, "run"), { recursive: true });
  const socket = path.join(dossier, "native");
  const env = {
    ...process.env, XDG_RUNTIME_DIR: dossier, PULSE_RUNTIME_PATH: path.join(dossier, "run"), HOME: dossier,
    PULSE_STATE_PATH: path.join(dossier, "etat"),
  };
  // The daemon of the test run, if any, is not this one's business (a test may freeze its own): a
  // daemon on the same session bus would find it and give way.
  delete env.PULSE_SERVER;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.DISPLAY;
  // A child of this process that the kernel kills when the process ends, however it ends.
  const processus = spawn("setpriv", [
    "--pdeathsig", "KILL", "pulseaudio",
    "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit=yes", "-n", "--use-pid-file=no", "--enable-memfd=no",
    "--load=module-null-sink sink_name=spk rate=48000 sink_properties=device.description=Essai",
    `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
  ], { env, stdio: "ignore" });
  const serveur = `unix:${socket}`;
  return { processus, serveur, env: { ...env, PULSE_SERVER: serveur } };
}

// `demarrerPulse`, once the daemon answers.
export async function demarrerPulsePret(racine) {
  const pulse = demarrerPulse(racine);
  await jusqua(() => {
    execFileSync("pactl", ["info"], { env: pulse.env, stdio: "ignore" });
    return true;
  }, "the sound server did not start", 10000);
  return pulse;
}

// A page's test room: the program on the tests' sound server, the pty box plugged in, the
// page drawn and its messages recorded; `delai`, how long a script may run in the page (ms).
export async function ouvrirPageAvecSon(essai, delai) {
  const pulse = await demarrerPulsePret(essai.racine);
  essai.env.PULSE_SERVER = pulse.serveur;
  const { programme, boitier } = await ouvrirAvecBoitier(essai);
  const session = programme.session;
  await session.delaiScripts(delai);
  await attendreEcran(session);
  await ecouterMessages(session);
  return { pulse, programme, boitier, session };
}
