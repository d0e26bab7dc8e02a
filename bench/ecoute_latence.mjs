// Listening latency, end to end: 200 clicks at 120 BPM played into the null sink while the
// real program listens to it (a USB box on a pty, an RGB lamp at channel 1). Run by
// bench/ecoute_latence.sh through tests/e2e/lancer.sh (Xvfb, D-Bus, the PulseAudio daemon).
//   click moment: its onset on a second recorder of the same monitor (parec --latency-msec=2);
//   frame moment: arrival at the pty peer of the first message where the lamp's level jumps;
//   latency = frame - click + 22.7 ms (a real box's wire time for a full frame).
// Printed as ratios of the floor: one detector hop at the sink's rate + one output cycle
// (33 ms) + 22.7 ms = 78.9 ms at 48 kHz. Goal: p99 <= 1.5.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import path from "node:path";
import { test } from "node:test";

import { jusqua } from "../tests/e2e/programme.mjs";
import { essaiAvec, fixture, ouvrirAvecBoitier } from "../tests/e2e/salle.mjs";

const CLICS = Number(process.env.ORVANEL_BENCH_CLICS ?? 200);
const TAUX = 48000;
const FIL_DMX = 22.7;
const PLANCHER = (Math.round((512 * TAUX) / 22050) / TAUX) * 1000 + 33 + FIL_DMX;
const CHOIX = JSON.stringify({ modele: "enttec-dmx-usb-pro", port: "/dev/ttyUSB7", serie: "A1B2C3D4", version: 1 });

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The monitor of "spk" as mono 16-bit samples, each chunk stamped when it arrived.
class Enregistreur {
  constructor() {
    this.morceaux = [];
    this.total = 0;
    this.p = spawn("parec", ["--device=spk.monitor", "--latency-msec=2", "--format=s16le", `--rate=${TAUX}`,
      "--channels=1", "--raw"], { stdio: ["ignore", "pipe", "ignore"] });
    this.reste = Buffer.alloc(0);
    this.p.stdout.on("data", (d) => {
      const quand = performance.now();
      const o = Buffer.concat([this.reste, d]);
      const n = Math.floor(o.length / 2);
      this.morceaux.push({ o: o.subarray(0, 2 * n), fin: this.total + n, quand });
      this.total += n;
      this.reste = o.subarray(2 * n);
    });
  }
  arreter() { this.p.kill(); }
  // The moment of sample i: its index on the best (least delayed) mapping seen.
  decalage() {
    return Math.min(...this.morceaux.map((m) => m.quand - (m.fin / TAUX) * 1000));
  }
  echantillons() {
    const e = new Int16Array(this.total);
    let i = 0;
    for (const m of this.morceaux) for (let k = 0; k < m.o.length; k += 2) e[i++] = m.o.readInt16LE(k);
    return e;
  }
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
  const { programme, boitier } = await ouvrirAvecBoitier(essai);
  const lecture = setInterval(() => boitier.lire(), 1);
  const enregistreur = new Enregistreur();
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

    const beat = path.join(essai.racine, "beat.wav");
    const piste = path.join(essai.racine, "clics.wav");
    execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", beat, "synth", "0.02", "sine", "1500",
      "fade", "0", "0.02", "0.015", "pad", "0", "0.48"]);
    execFileSync("sox", [beat, piste, "repeat", String(CLICS - 1)]);
    await new Promise((fin, echec) => spawn("paplay", ["--device=spk", piste], { stdio: "ignore" })
      .on("exit", (c) => (c === 0 ? fin() : echec(new Error(`paplay ${c}`)))));
    await pause(800);

    const decalage = enregistreur.decalage();
    const clics = debuts(enregistreur.echantillons()).map((i) => decalage + (i / TAUX) * 1000);
    const trames = boitier.trames;
    const niveau = (t) => Math.max(...t.canaux.slice(0, 3));
    const sauts = [];
    for (let i = 1; i < trames.length; ++i) if (niveau(trames[i]) - niveau(trames[i - 1]) >= 60) sauts.push(trames[i].quand);
    const latences = [];
    for (const c of clics) {
      const s = sauts.find((q) => q >= c && q < c + 400);
      if (s !== undefined) latences.push(s - c + FIL_DMX);
    }
    latences.sort((a, b) => a - b);
    const r = (x) => (x / PLANCHER).toFixed(2);
    console.log(`ecoute: ${clics.length} clicks heard by the recorder, ${latences.length} flashes matched`);
    console.log(`ecoute: floor ${PLANCHER.toFixed(1)} ms (hop ${((1115 / TAUX) * 1000).toFixed(1)} + cycle 33 + wire ${FIL_DMX})`);
    console.log(`ecoute: latency p50 ${quantile(latences, 0.5).toFixed(1)} ms = ${r(quantile(latences, 0.5))}x, ` +
      `p99 ${quantile(latences, 0.99).toFixed(1)} ms = ${r(quantile(latences, 0.99))}x, ` +
      `max ${latences.at(-1).toFixed(1)} ms = ${r(latences.at(-1))}x (goal: p99 <= 1.5x)`);
    assert.ok(latences.length >= 0.95 * CLICS, `only ${latences.length} of ${CLICS} clicks flashed the lamp`);
  } finally {
    clearInterval(lecture);
    enregistreur.arreter();
    boitier.arreter();
    await programme.fermer();
  }
});
