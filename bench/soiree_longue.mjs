// What the screen's memory benchmarks share: a room of three lamps with two room moods, an act
// « Soirée longue » on an 11-minute music of clicks at 120 beats a minute, and the readings of a
// process's resident size and of the machine's load.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

import { dossierDonnees, essaiAvec, fixture } from "../tests/e2e/salle.mjs";

export const MUSIQUE = 660;

const allume = (couleur) => ({ allumee: true, couleur, force: 100 });
const salle = (couleur) => ({ face: allume(couleur), par: allume(couleur), contre: allume(couleur) });

export const charge = () => execFileSync("uptime", { encoding: "utf8" }).trim();

// Resident size in MB of a process, 0 when it is gone.
export function resident(pid) {
  try {
    const ligne = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
    return Math.round(Number(ligne.split(/\s+/)[1]) / 1024);
  } catch {
    return 0;
  }
}

// A test data folder holding the room, the music and the act (id `soiree-longue`), with no block.
export function essaiSoireeLongue() {
  const document = { ...JSON.parse(fixture("salle-trois-lampes.json")), ambiances: [
    { id: "rouge", nom: "Tout rouge", scene: salle([255, 0, 0, 0]) },
    { id: "vert", nom: "Tout vert", scene: salle([0, 255, 0, 0]) },
  ] };
  const essai = essaiAvec({ "donnees.json": JSON.stringify(document) });
  const donnees = dossierDonnees(essai);
  mkdirSync(path.join(donnees, "musiques"), { recursive: true });
  mkdirSync(path.join(donnees, "actes"), { recursive: true });
  // Clicks at 120 beats a minute over a quiet tone, as in the end-to-end test, long enough to play.
  const battement = path.join(essai.racine, "battement.wav");
  execFileSync("sox", ["-n", "-r", "22050", "-c", "1", "-b", "16", battement, "synth", "0.02", "sine", "1500", "fade", "0", "0.02",
    "0.015", "pad", "0", "0.48"]);
  execFileSync("sox", [battement, path.join(donnees, "musiques", "Valse.wav"), "repeat", String(2 * MUSIQUE - 1)]);
  writeFileSync(path.join(donnees, "actes", "soiree-longue.json"), JSON.stringify({
    id: "soiree-longue", nom: "Soirée longue", musique: "Valse.wav", chansons: [], fin: 0, duree: MUSIQUE, reperes: [], aLaMain: true,
  }, null, 2));
  return essai;
}
