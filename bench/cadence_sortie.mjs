// The output clock measured at the box: the real program (a release build that accepts
// WebDriver) drives a USB box on a pseudo-terminal of the fake USB serial namespace, and the
// box's end notes when each 518-byte frame message arrives. Two phases of `ORVANEL_BANC_DUREE`
// seconds (60 by default): idle (the page polls `apercu` ten times a second, as always), then
// with the page calling `appliquer` ten times a second on top. Prints the period between
// frames (p50, p99, max, mean) of each phase, and the machine's load.
//   run through bench/cadence_sortie.sh <build folder>
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";

import { attendreEcran } from "../tests/e2e/ecran.mjs";
import { Programme, jusqua } from "../tests/e2e/programme.mjs";
import { essaiAvec, fixture, outilPartage } from "../tests/e2e/salle.mjs";

const duree = Number(process.env.ORVANEL_BANC_DUREE ?? 60) * 1000;
const lecteur = path.join(process.env.ORVANEL_CONSTRUCTION, "bench", "lecteur_boitier");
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

function rang(tries, q) {
  return tries[Math.min(tries.length - 1, Math.ceil(q * tries.length) - 1)];
}

function resume(nom, p) {
  const tries = [...p].sort((a, b) => a - b);
  const moyenne = p.reduce((s, x) => s + x, 0) / p.length;
  const f = (x) => x.toFixed(2).padStart(7);
  console.log(`${nom.padEnd(22)} ${String(p.length).padStart(6)} ${f(rang(tries, 0.5))} ${f(rang(tries, 0.99))}` +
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
  { PEER_CMD: `exec '${lecteur}' /dev/ttyPEER > '${instants}'` },
  { essai, avant: [outilPartage("fake-usb-serial.sh")] });
let resultat;
try {
  const session = programme.session;
  await attendreEcran(session);
  await jusqua(async () => (await session.invoke("apercu")).ok?.boitierCode === "branche", "the box is not plugged in", 15000);
  await attendre(2000);  // the start's own work settles

  const repos = [maintenant()];
  await attendre(duree);
  repos.push(maintenant());

  await session.executer(DEMARRER_COMMANDES);
  const commandes = [maintenant()];
  await attendre(duree);
  commandes.push(maintenant());
  const faites = await session.executer(ARRETER_COMMANDES);

  const lus = readFileSync(instants, "utf8").split("\n").filter(Boolean).map((l) => Number(l) / 1e6);
  resultat = { repos, commandes, faites, lus };
} finally {
  await programme.fermer();
}
console.log(`load after:  ${charge()}`);
const { repos, commandes, faites, lus } = resultat;
console.log(`frame period at the box, ms (goal: mean 33.0 ± 0.05, p99 <= 34, max <= 66)`);
console.log(`${"phase".padEnd(22)} ${"n".padStart(6)} ${"p50".padStart(7)} ${"p99".padStart(7)} ${"max".padStart(7)} ${"mean".padStart(8)}`);
resume("idle", periodes(lus, ...repos));
resume("appliquer 10/s", periodes(lus, ...commandes));
console.log(`appliquer answered: ${faites.faites}, refused: ${faites.refusees}`);
