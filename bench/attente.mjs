// What changes waiting for an absent disk cost the running program: the real program (a release
// build that accepts WebDriver) on a data folder whose acts and evenings live on a disk that stays
// away, with no record waiting, with one real record (an evening of 300 pieces put in the trash,
// cut by a crash; bench/poser_attentes makes it with the program itself) and with ten. Once its
// start has settled it is left alone for `ORVANEL_BANC_DUREE` seconds (20 by default), its page
// polling `apercu` ten times a second as always: the processor time of the program's own process
// (from /proc). Then the page sends `actes` commands one after the other, five rounds of 100 (or
// as many as 2 s allow): the median of the rounds' mean round trips. Each kind of program runs
// twice, in turn with the others, and keeps its lower figures. Prints both with their ratios to
// no record (wanted: at most 1.5 for the processor time, 2 for `actes`).
//   run through bench/attente.sh <build folder>
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";

import { attendreEcran } from "../tests/e2e/ecran.mjs";
import { Programme } from "../tests/e2e/programme.mjs";
import { dossierDonnees, essaiAvec, fixture } from "../tests/e2e/salle.mjs";

const duree = Number(process.env.ORVANEL_BANC_DUREE ?? 20) * 1000;
const poser = path.join(process.env.ORVANEL_CONSTRUCTION, "bench", "poser_attentes");
const tic = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());
const charge = () => execFileSync("uptime", { encoding: "utf8" }).trim();

// The process's user and system time, in seconds.
function processeur(pid) {
  const champs = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(champs[11]) + Number(champs[12])) / tic;
}

// The page's clock counts whole milliseconds: five rounds of 100 commands one after the other
// (fewer when a round takes more than 2 s), the median of the rounds' means.
const MESURER_ACTES = `const fin = arguments[arguments.length - 1];
  (async () => {
    const moyennes = [];
    for (let tour = 0; tour < 5; ++tour) {
      const debut = performance.now();
      let n = 0;
      while (n < 100 && (n < 2 || performance.now() - debut < 2000)) {
        await window.coquille.invoke("actes", {});
        ++n;
      }
      moyennes.push((performance.now() - debut) / n);
    }
    moyennes.sort((a, b) => a - b);
    fin(moyennes[2]);
  })();`;

// One program: its folder laid down, its processor time left alone, then `actes` timed.
async function mesurer(soirees, coupees) {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json") });
  const dossier = dossierDonnees(essai);
  const attentes = Number(execFileSync(poser, [dossier, path.join(essai.racine, "disque"), String(soirees),
    coupees ? "1" : "0"], { encoding: "utf8" }).trim());
  const programme = await Programme.ouvrir({}, { essai });
  try {
    await attendreEcran(programme.session);
    await attendre(3000);  // the start's own work settles
    const avant = processeur(programme.pid());
    await attendre(duree);
    const cpu = processeur(programme.pid()) - avant;
    const actes = await programme.session.executerAsync(MESURER_ACTES);
    return { attentes, cpu, actes };
  } finally {
    await programme.fermer();
  }
}

// Two rounds, one program of each kind in turn, each program's figures its lower of the two: a
// shared machine's load comes and goes between programs.
console.log(`load before: ${charge()}`);
const sortes = [["none", 1, false], ["one", 1, true], ["ten", 10, true]];
const mesures = {};
for (let tour = 0; tour < 2; ++tour)
  for (const [nom, soirees, coupees] of sortes) {
    const m = await mesurer(soirees, coupees);
    const avant = mesures[nom];
    mesures[nom] = avant ? { attentes: m.attentes, cpu: Math.min(avant.cpu, m.cpu), actes: Math.min(avant.actes, m.actes) } : m;
  }
console.log(`load after:  ${charge()}`);
console.log(`records waiting for the absent disk: processor time over ${duree / 1000} s left alone, mean \`actes\` round trip`);
const f = (x, n = 3) => x.toFixed(n).padStart(9);
const aucun = mesures.none;
console.log(`${"records".padEnd(8)} ${"cpu s".padStart(9)} ${"× none".padStart(9)} ${"actes ms".padStart(9)} ${"× none".padStart(9)}`);
for (const [nom] of sortes) {
  const m = mesures[nom];
  console.log(`${`${nom} (${m.attentes})`.padEnd(8)} ${f(m.cpu)} ${f(m.cpu / aucun.cpu, 2)} ${f(m.actes)} ${f(m.actes / aucun.actes, 2)}`);
}
console.log("wanted: processor time at most 1.5 × none, actes at most 2 × none");
