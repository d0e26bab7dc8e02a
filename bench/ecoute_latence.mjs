// Listening latency, end to end: 200 clicks at 120 BPM played into the null sink while the
// real program listens to it (a USB box on a pty, an RGB lamp at channel 1). Run by
// bench/ecoute_latence.sh through tests/e2e/lancer.sh (Xvfb, D-Bus, the PulseAudio daemon).
// Both moments are stamped on the monotonic clock by `bench/horodateur.py`, a process of its
// own on each side (the pty peer, the recorder's pipe).
//   click moment: its onset on a second recorder of the same monitor (parec --latency-msec=2);
//   frame moment: arrival at the pty peer of the first message where the lamp's level jumps;
//   latency = frame - click + 22.7 ms (a real box's wire time for a full frame).
// Printed as ratios of the floor: one detector hop at the sink's rate + one output cycle
// (33 ms) + 22.7 ms = 78.9 ms at 48 kHz. Goal: p99 <= 1.5.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { Programme, jusqua } from "../tests/e2e/programme.mjs";
import { essaiAvec, fixture, outilPartage } from "../tests/e2e/salle.mjs";

const ici = path.dirname(fileURLToPath(import.meta.url));

const CLICS = Number(process.env.ORVANEL_BENCH_CLICS ?? 200);
const TAUX = 48000;
const FIL_DMX = 22.7;
const PLANCHER = (Math.round((512 * TAUX) / 22050) / TAUX) * 1000 + 33 + FIL_DMX;
const CHOIX = JSON.stringify({ modele: "enttec-dmx-usb-pro", port: "/dev/ttyUSB7", serie: "A1B2C3D4", version: 1 });

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The records of `bench/horodateur.py`: [{ quand (ms, monotonic), octets }].
function lireEnregistrements(fichier) {
  const o = readFileSync(fichier);
  const r = [];
  for (let i = 0; i + 12 <= o.length;) {
    const n = o.readUInt32LE(i + 8);
    if (i + 12 + n > o.length) break;
    r.push({ quand: Number(o.readBigUInt64LE(i)) / 1e6, octets: o.subarray(i + 12, i + 12 + n) });
    i += 12 + n;
  }
  return r;
}

// The recorder's samples and the moment (ms) of sample 0, on the least delayed mapping seen.
function enregistrement(fichier) {
  const r = lireEnregistrements(fichier);
  const o = Buffer.concat(r.map((x) => x.octets));
  const e = new Int16Array(Math.floor(o.length / 2));
  for (let i = 0; i < e.length; ++i) e[i] = o.readInt16LE(2 * i);
  let fin = 0;
  let origine = Infinity;
  for (const x of r) {
    fin += x.octets.length / 2;
    origine = Math.min(origine, x.quand - (fin / TAUX) * 1000);
  }
  return { e, origine };
}

// The DMX USB Pro frames received, each stamped with the moment its last byte arrived.
function trames(fichier) {
  const r = lireEnregistrements(fichier);
  const o = Buffer.concat(r.map((x) => x.octets));
  const fins = [];
  let total = 0;
  for (const x of r) fins.push([total += x.octets.length, x.quand]);
  const t = [];
  for (let i = 0, k = 0; i + 518 <= o.length;) {
    if (o[i] !== 0x7e || o[i + 1] !== 6 || o[i + 517] !== 0xe7) {
      ++i;
      continue;
    }
    while (fins[k][0] < i + 518) ++k;
    t.push({ quand: fins[k][1], canaux: Array.from(o.subarray(i + 5, i + 517)) });
    i += 518;
  }
  return t;
}

// Onsets: the first sample above 1/10 of full scale after 0.3 s below it.
function debuts(e) {
  const r = [];
  let calme = TAUX;
  for (let i = 0; i < e.length; ++i) {
    if (Math.abs(e[i]) > 3277) {
      if (calme >= 0.3 * TAUX) r.push(i);
      calme = 0;
    } else {
      ++calme;
    }
  }
  return r;
}

const quantile = (v, q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];

test(`listening latency over ${CLICS} clicks`, { timeout: (CLICS / 2 + 60) * 1000 }, async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX });
  const horodateur = path.join(ici, "horodateur.py");
  const octets = path.join(essai.racine, "boitier.enr");
  const son = path.join(essai.racine, "moniteur.enr");
  const programme = await Programme.ouvrir({ PEER_CMD: `exec python3 '${horodateur}' /dev/ttyPEER '${octets}'` },
    { essai, avant: [outilPartage("fake-usb-serial.sh")] });
  const enregistreur = spawn("bash", ["-c", `exec parec --device=spk.monitor --latency-msec=2 --format=s16le ` +
    `--rate=${TAUX} --channels=1 --raw | python3 '${horodateur}' - '${son}'`], { stdio: "ignore", detached: true });
  try {
    const session = programme.session;
    const invoke = async (nom, args) => {
      const r = await session.invoke(nom, args);
      assert.ok(!("erreur" in r), `${nom}: ${r.erreur}`);
      return r.ok;
    };
    await jusqua(async () => (await invoke("apercu")).boitierCode === "branche", "the box is not plugged in", 15000);
    await invoke("ecoute_debut", { entree: "sortie", micro: null, lampes: ["jardin"], retard: 0, sensibilite: 5 });
    await pause(1500);
    const tempsAvant = (await invoke("apercu")).rythme?.temps ?? 0;

    const beat = path.join(essai.racine, "beat.wav");
    const piste = path.join(essai.racine, "clics.wav");
    execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", beat, "synth", "0.02", "sine", "1500",
      "fade", "0", "0.02", "0.015", "pad", "0", "0.48"]);
    execFileSync("sox", [beat, piste, "repeat", String(CLICS - 1)]);
    await new Promise((fin, echec) => spawn("paplay", ["--device=spk", piste], { stdio: "ignore" })
      .on("exit", (c) => (c === 0 ? fin() : echec(new Error(`paplay ${c}`)))));
    await pause(800);
    const tempsApres = (await invoke("apercu")).rythme?.temps ?? 0;

    const { e, origine } = enregistrement(son);
    const clics = debuts(e).map((i) => origine + (i / TAUX) * 1000);
    const recues = trames(octets);
    const niveau = (t) => Math.max(...t.canaux.slice(0, 3));
    const sauts = [];
    for (let i = 1; i < recues.length; ++i) if (niveau(recues[i]) - niveau(recues[i - 1]) >= 60) sauts.push(recues[i].quand);
    const latences = [];
    const lentes = [];
    clics.forEach((c, i) => {
      const s = sauts.find((q) => q >= c && q < c + 400);
      if (s !== undefined) latences.push(s - c + FIL_DMX);
      if (s === undefined || s - c + FIL_DMX > 150) lentes.push([i, s === undefined ? null : Math.round(s - c + FIL_DMX)]);
    });
    latences.sort((a, b) => a - b);
    const r = (x) => (x / PLANCHER).toFixed(2);
    console.log(`ecoute: ${clics.length} clicks heard by the recorder, ${tempsApres - tempsAvant} beats counted ` +
      `by the program, ${latences.length} flashes matched`);
    if (process.env.ORVANEL_BENCH_DETAIL) console.log(`ecoute: slow clicks [index, ms]: ${JSON.stringify(lentes)}`);
    console.log(`ecoute: floor ${PLANCHER.toFixed(1)} ms (hop ${((1115 / TAUX) * 1000).toFixed(1)} + cycle 33 + wire ${FIL_DMX})`);
    console.log(`ecoute: latency p50 ${quantile(latences, 0.5).toFixed(1)} ms = ${r(quantile(latences, 0.5))}x, ` +
      `p99 ${quantile(latences, 0.99).toFixed(1)} ms = ${r(quantile(latences, 0.99))}x, ` +
      `max ${latences.at(-1).toFixed(1)} ms = ${r(latences.at(-1))}x (goal: p99 <= 1.5x)`);
    assert.ok(latences.length >= 0.95 * CLICS, `only ${latences.length} of ${CLICS} clicks flashed the lamp`);
  } finally {
    try {
      process.kill(-enregistreur.pid, "SIGTERM");
    } catch {
      // already ended
    }
    await programme.fermer();
  }
});
