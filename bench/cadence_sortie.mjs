// The output clock measured at the box: the real program (a release build that accepts
// WebDriver) drives a USB box on a pseudo-terminal of the fake USB serial namespace, and the
// box's end notes when each 518-byte frame message arrives. Two phases of `ORVANEL_BANC_DUREE`
// seconds (60 by default): idle (the page polls `apercu` ten times a second, as always), then
// with the page calling `appliquer` ten times a second on top. Prints the period between
// frames (p50, p99, max, mean) of each phase, and the machine's load.
// The fake box relays bytes through socat and two pseudo-terminals, whose kernel workers are
// scheduled like any other task: the relay adds its own delays. So each phase also runs a
// reference writer (bench/emetteur_boitier: the output thread's fixed schedule and nothing else)
// through a second fake box beside the program, and, when `perf` is installed, records the
// instants at which the output thread itself writes each frame. Both relays and readers run
// at real-time priority to keep their own delays small.
//   run through bench/cadence_sortie.sh <build folder>
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";

import { attendreEcran } from "../tests/e2e/ecran.mjs";
import { Programme, jusqua } from "../tests/e2e/programme.mjs";
import { essaiAvec, fixture, outilPartage } from "../tests/e2e/salle.mjs";

const duree = Number(process.env.ORVANEL_BANC_DUREE ?? 60) * 1000;
const lecteur = path.join(process.env.ORVANEL_CONSTRUCTION, "bench", "lecteur_boitier");
const emetteur = path.join(process.env.ORVANEL_CONSTRUCTION, "bench", "emetteur_boitier");
// The box chosen as a catalogue model on its port, as the box window writes it.
const CHOIX = JSON.stringify({ modele: "enttec-dmx-usb-pro", port: "/dev/ttyUSB7", serie: "A1B2C3D4", version: 1 });

const charge = () => execFileSync("uptime", { encoding: "utf8" }).trim();
const maintenant = () => Number(process.hrtime.bigint()) / 1e6;  // CLOCK_MONOTONIC, ms

// The periods between frames that arrived within [debut, fin] (ms on CLOCK_MONOTONIC).
function periodes(instants, debut, fin) {
  const dans = instants.filter((t) => t >= debut && t <= fin);
  const p = [];
  for (let i = 1; i < dans.length; ++i) p.push(dans[i] - dans[i - 1]);
  return p;
}

// The box's end: the reader, with the box's socat relay, at real-time priority.
const lecteurPrioritaire = (fichier) =>
  `chrt -f -p 50 $(pgrep -x socat -P $PPID) && exec chrt -f 50 '${lecteur}' /dev/ttyPEER > '${fichier}'`;

// The reference writer through its own fake box, for `secondes`; resolves with its instants (ms).
function lancerReference(fichier, secondes) {
  writeFileSync(fichier, "");
  const p = spawn(outilPartage("fake-usb-serial.sh"), [emetteur, "/dev/ttyUSB7", String(secondes)],
    { env: { ...process.env, PEER_CMD: lecteurPrioritaire(fichier) }, stdio: "ignore" });
  return new Promise((fini) => p.on("exit", () => fini(lireInstants(fichier))));
}

const lireInstants = (fichier) => readFileSync(fichier, "utf8").split("\n").filter(Boolean).map((l) => Number(l) / 1e6);

// The output thread ("boitier-dmx") of the program `pid`.
function filDeSortie(pid) {
  for (const tache of readdirSync(`/proc/${pid}/task`))
    if (readFileSync(`/proc/${pid}/task/${tache}/comm`, "utf8").trim() === "boitier-dmx") return tache;
  throw new Error("no output thread");
}

const perfPresent = () => {
  try {
    execFileSync("perf", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
};

// Records the instants of the output thread's frame writes with `perf trace` until stopped;
// `arreter()` resolves with the periods between them (ms).
function ecouterEcritures(tid, fichier) {
  const p = spawn("perf", ["trace", "-t", tid, "-e", "write", "-o", fichier], { stdio: "ignore" });
  const fin = new Promise((fini) => p.on("exit", fini));
  return {
    async arreter() {
      p.kill("SIGINT");
      await fin;
      const t = readFileSync(fichier, "utf8").split("\n").filter((l) => /count: 518\)/.test(l)).map((l) => Number(l.trim().split(/\s+/)[0]));
      return t.slice(1).map((x, i) => x - t[i]);
    },
  };
}

// One phase: `duree` ms of the program as it is, with the reference writer and the thread's
// writes recorded beside it. Returns [start, end] and the two other series of periods.
async function phase(nom, tid) {
  const reference = lancerReference(path.join(essai.racine, `reference-${nom}`), duree / 1000 + 3);
  const ecritures = tid && ecouterEcritures(tid, path.join(essai.racine, `ecritures-${nom}`));
  // Both have started: the reference's first frames reached its box.
  await jusqua(() => readFileSync(path.join(essai.racine, `reference-${nom}`), "utf8").length > 0, "the reference writer did not start");
  await attendre(200);
  const bornes = [maintenant()];
  await attendre(duree);
  bornes.push(maintenant());
  const periodesEcrites = ecritures ? await ecritures.arreter() : null;
  const lusReference = await reference;
  return { bornes, reference: periodes(lusReference, ...bornes), ecrites: periodesEcrites };
}

function rang(tries, q) {
  return tries[Math.min(tries.length - 1, Math.ceil(q * tries.length) - 1)];
}

function resume(nom, p) {
  const tries = [...p].sort((a, b) => a - b);
  const moyenne = p.reduce((s, x) => s + x, 0) / p.length;
  const f = (x) => x.toFixed(2).padStart(7);
  console.log(`${nom.padEnd(34)} ${String(p.length).padStart(6)} ${f(rang(tries, 0.5))} ${f(rang(tries, 0.99))}` +
    ` ${f(tries.at(-1))} ${moyenne.toFixed(3).padStart(8)}`);
}

// Ten `appliquer` a second from the page itself, alternating two colours with the screen's
// usual 0.3 s fade; the page counts the answers.
const DEMARRER_COMMANDES = `
  const scene = (couleur) => ({ jardin: { allumee: true, couleur, force: 100 }, cour: { allumee: true, couleur, force: 100 } });
  const banc = window.__banc = { faites: 0, refusees: 0, tour: 0 };
  banc.minuterie = setInterval(() => {
    const couleur = (++banc.tour) % 2 ? [255, 0, 0, 0] : [0, 0, 255, 0];
    window.coquille.invoke("appliquer", { scene: scene(couleur), fondu: 0.3 })
      .then(() => ++banc.faites, () => ++banc.refusees);
  }, 100);
  return true;`;
const ARRETER_COMMANDES = `clearInterval(window.__banc.minuterie); return { faites: window.__banc.faites, refusees: window.__banc.refusees };`;

const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX });
const instants = path.join(essai.racine, "instants");
writeFileSync(instants, "");
console.log(`load before: ${charge()}`);
const programme = await Programme.ouvrir(
  { PEER_CMD: lecteurPrioritaire(instants) },
  { essai, avant: [outilPartage("fake-usb-serial.sh")] });
let resultat;
try {
  const session = programme.session;
  await attendreEcran(session);
  await jusqua(async () => (await session.invoke("apercu")).ok?.boitierCode === "branche", "the box is not plugged in", 15000);
  await attendre(2000);  // the start's own work settles
  const tid = perfPresent() ? filDeSortie(programme.pid()) : null;

  const repos = await phase("repos", tid);

  await session.executer(DEMARRER_COMMANDES);
  const commandes = await phase("commandes", tid);
  const faites = await session.executer(ARRETER_COMMANDES);

  resultat = { repos, commandes, faites, lus: lireInstants(instants) };
} finally {
  await programme.fermer();
}
console.log(`load after:  ${charge()}`);
const { repos, commandes, faites, lus } = resultat;
console.log(`frame period, ms (goal at the box: mean 33.0 ± 0.05, p99 <= 34, max <= 66)`);
console.log(`${"phase".padEnd(34)} ${"n".padStart(6)} ${"p50".padStart(7)} ${"p99".padStart(7)} ${"max".padStart(7)} ${"mean".padStart(8)}`);
for (const [nom, p] of [["idle", repos], ["appliquer 10/s", commandes]]) {
  resume(`${nom}: at the box`, periodes(lus, ...p.bornes));
  resume(`${nom}: reference writer's box`, p.reference);
  if (p.ecrites) resume(`${nom}: output thread's writes`, p.ecrites);
  else console.log(`${nom}: output thread's writes: perf is not installed`);
}
console.log(`appliquer answered: ${faites.faites}, refused: ${faites.refusees}`);
