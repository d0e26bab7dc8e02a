// The act's own music on a busy PC: the real program (a release build that accepts WebDriver)
// plays an act whose music is one continuous tone, into a private PulseAudio daemon's null
// sink; the sink's monitor is recorded with `parec` (8000 Hz mono) and its gaps of 5 ms or more
// are counted; the heard position (`apercu`'s spectacle.position) is read against the wall
// clock over the last 60 s. Prints one line of each, with the load.
//   node bench/musique_charge.mjs <seconds of music>   (under Xvfb on a private D-Bus session,
//   ORVANEL_CONSTRUCTION and ORVANEL_BINAIRE set; see bench/temps_charge.sh)
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { setTimeout as attendre } from "node:timers/promises";

import { attendreEcran } from "../tests/e2e/ecran.mjs";
import { Programme, jusqua } from "../tests/e2e/programme.mjs";
import { demarrerPulsePret, dossierDonnees, essaiAvec, fixture } from "../tests/e2e/salle.mjs";

const secondes = Number(process.argv[2] ?? 120);
const maintenant = () => Number(process.hrtime.bigint()) / 1e9;  // CLOCK_MONOTONIC, s
const charge = () => execFileSync("uptime", { encoding: "utf8" }).trim();

const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json") });
const pulse = await demarrerPulsePret(essai.racine);
const donnees = dossierDonnees(essai);
mkdirSync(path.join(donnees, "musiques"), { recursive: true });
execFileSync("sox", ["-n", "-r", "48000", "-c", "2", "-b", "16", path.join(donnees, "musiques", "Ton.wav"),
  "synth", String(secondes + 5), "sine", "440", "vol", "0.5"]);
essai.env.PULSE_SERVER = pulse.serveur;
const enregistre = path.join(essai.racine, "enregistre.raw");
const programme = await Programme.ouvrir({}, { essai });
let parec;
try {
  const session = programme.session;
  await attendreEcran(session);
  const acte = await session.invokeReussi("creer_acte", { nom: "Ton", musique: "Ton.wav" });
  await session.invokeReussi("ouvrir_acte", { id: acte.id });
  parec = spawn("sh", ["-c", `exec parec -d spk.monitor --rate=8000 --channels=1 --format=s16le --latency-msec=20 > '${enregistre}'`],
    { env: pulse.env, stdio: "ignore" });
  await attendre(500);
  await session.invokeReussi("lecture", { joue: true });
  const position = async () => (await session.invokeReussi("apercu")).spectacle?.position ?? 0;
  await jusqua(async () => (await position()) > 0.5, "the music does not play", 20000);
  // The heard position against the wall clock over the last 60 s (or what the music leaves).
  const mesure = Math.min(60, secondes - 10);
  await attendre((secondes - mesure - 5) * 1000);
  const p0 = await position();
  const t0 = maintenant();
  await attendre(mesure * 1000);
  const p1 = await position();
  const t1 = maintenant();
  await jusqua(async () => (await session.invokeReussi("apercu")).spectacle?.joue === false, "the music does not end",
    30000).catch(() => {});
  await attendre(500);
  const ecart = ((p1 - p0) - (t1 - t0)) / (t1 - t0) * 100;
  const trous = execFileSync("python3", [fileURLToPath(new URL("trous.py", import.meta.url)), enregistre], { encoding: "utf8" }).trim();
  console.log(`load: ${charge()}`);
  console.log(`act's music, tone recorded from the monitor: ${trous}`);
  console.log(`heard position over ${(t1 - t0).toFixed(1)} s of wall clock: ${(p1 - p0).toFixed(3)} s (${ecart >= 0 ? "+" : ""}${ecart.toFixed(3)} %)`);
} finally {
  parec?.kill("SIGTERM");
  await programme.fermer();
  pulse.processus.kill("SIGTERM");
}
