// Where the start's time goes: the real program started directly (as a user does) with
// ORVANEL_JALONS set, so it writes its start-up milestones on its standard error output; the
// box's end of the fake USB serial pty notes the first frame. One start to warm up, then ten;
// prints the median of each phase and of each milestone counted from exec.
//   run through bench/demarrage.sh <build folder>
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { setTimeout as attendre } from "node:timers/promises";

import { essaiAvec, fixture } from "../tests/e2e/salle.mjs";

const binaire = process.env.ORVANEL_BINAIRE;
const instants = process.env.ORVANEL_INSTANTS_BOITIER;
const departs = Number(process.env.ORVANEL_BANC_DEPARTS ?? 10);
const CHOIX = JSON.stringify({ modele: "enttec-dmx-usb-pro", port: "/dev/ttyUSB7", serie: "A1B2C3D4", version: 1 });

// Milestones in start order: [name, what the phase ending there is].
const JALONS = [
  ["main", "exec → main (loading the program and its libraries)"],
  ["contexte", "main → context built (its thread)"],
  ["instance", "context → application started (GTK, single instance)"],
  ["fenetre", "application → window and web view made, load started"],
  ["preparation", "window → setup routine done"],
  ["page-debut", "setup done → the page's document starts"],
  ["page-document", "document start → DOMContentLoaded"],
  ["donnees", "DOMContentLoaded → first `donnees` answered"],
];

const maintenant = () => process.hrtime.bigint();  // CLOCK_MONOTONIC, ns
const ms = (ns) => Number(ns) / 1e6;

function premiereTrameApres(depuis) {
  const lignes = readFileSync(instants, "utf8").split("\n").filter(Boolean);
  for (const l of lignes) if (BigInt(l) >= depuis) return BigInt(l);
  return null;
}

// One start: the milestones (ns) and the first frame at the box, then a SIGTERM.
async function demarrer(env) {
  const jalons = {};
  const exec = maintenant();
  const p = spawn(binaire, [], { env: { ...env, ORVANEL_JALONS: "1" }, stdio: ["ignore", "ignore", "pipe"] });
  let reste = "";
  p.stderr.on("data", (d) => {
    reste += d;
    const lignes = reste.split("\n");
    reste = lignes.pop();
    for (const l of lignes) {
      const m = /^jalon (\S+) (\d+)$/.exec(l);
      if (m && !(m[1] in jalons)) jalons[m[1]] = BigInt(m[2]);
    }
  });
  const fin = new Promise((resolve) => p.on("exit", resolve));
  const limite = Date.now() + 60000;
  let trame = null;
  while (Date.now() < limite && !("donnees" in jalons && (trame = premiereTrameApres(exec)))) await attendre(20);
  p.kill("SIGTERM");
  await fin;
  await attendre(300);  // the web processes end too
  return { exec, jalons, trame };
}

function mediane(valeurs) {
  const v = valeurs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (v.length === 0) return NaN;
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

const charge = () => execFileSync("uptime", { encoding: "utf8" }).trim();
const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX });
console.log(`load before: ${charge()}`);
await demarrer(essai.env);  // warm-up: first start of the day (backup, web view's folders)
const mesures = [];
for (let i = 0; i < departs; ++i) mesures.push(await demarrer(essai.env));
console.log(`load after:  ${charge()}`);
essai.effacer();

const f = (x) => x.toFixed(1).padStart(8);
console.log(`median of ${departs} starts, ms`);
console.log(`${"phase".padEnd(64)} ${"phase".padStart(8)} ${"from exec".padStart(9)}`);
let precedent = "exec";
for (const [nom, quoi] of JALONS) {
  const phase = mediane(mesures.map((m) => ms((m.jalons[nom] ?? NaN) - (precedent === "exec" ? m.exec : m.jalons[precedent] ?? NaN))));
  const depuis = mediane(mesures.map((m) => (nom in m.jalons ? ms(m.jalons[nom] - m.exec) : NaN)));
  console.log(`${quoi.padEnd(64)} ${f(phase)} ${f(depuis)}`);
  precedent = nom;
}
const trame = mediane(mesures.map((m) => (m.trame ? ms(m.trame - m.exec) : NaN)));
console.log(`${"first frame at the box".padEnd(64)} ${"".padStart(8)} ${f(trame)}`);
console.log(`goal: the page has its document (first \`donnees\` answered) within 1000 ms of exec`);
if (process.env.ORVANEL_BANC_DETAIL) {
  const noms = new Set(mesures.flatMap((m) => Object.keys(m.jalons)));
  const lignes = [...noms].map((nom) => [nom, mediane(mesures.map((m) => (nom in m.jalons ? ms(m.jalons[nom] - m.exec) : NaN)))]);
  for (const [nom, t] of lignes.sort((a, b) => a[1] - b[1])) console.log(`  ${nom.padEnd(40)} ${f(t)}`);
}
