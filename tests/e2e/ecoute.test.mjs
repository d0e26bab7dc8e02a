// Listening, end to end: the real program on the tests' PulseAudio daemon (null sink "spk"),
// a USB box on a pty and an RGB lamp "jardin" at channel 1. The PC's own sound (clicks played
// into the null sink with paplay), a second null sink made the default output, a microphone
// (a pipe source fed with clicks) unloaded while it is heard, and a hung server (SIGSTOP).
// e2e: runs alone (it counts the flashes of each click at the box)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { jusqua } from "./programme.mjs";
import { clics as fabriquerClics, jouer, nourrirTube } from "./clics.mjs";
import { CHOIX_BOITIER_USB, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

const JARDIN = 1;
const ARRET_MICRO = "L'écoute s'est arrêtée : le micro ne répond plus. Les lampes reviennent à l'ambiance.";

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const pactl = (...args) => execFileSync("pactl", args, { encoding: "utf8" }).trim();

let programme;
let boitier;
let session;
let racine;
const modules = [];

const invoke = (nom, args) => session.invokeReussi(nom, args);
const apercu = () => invoke("apercu");
const clics = (nom, n, format) => fabriquerClics(racine, nom, n, format);
// The flashes of the lamp "jardin" (three channels from channel 1) since `depuis`.
const eclairs = (depuis) => boitier.eclairs(depuis, JARDIN, 3);
// The flashes since `depuis` once at least `n` have come through the box's relay, which can
// lag behind on a busy machine (or however many came within 5 s).
async function eclairsAuMoins(depuis, n) {
  try {
    await jusqua(async () => eclairs(depuis) >= n, "", 5000, 100);
  } catch {
    // the count below says how many came
  }
  return eclairs(depuis);
}

const ecoute = (entree, micro = null) =>
  ({ entree, micro, lampes: ["jardin"], retard: 0, sensibilite: 5 });

before(async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
  racine = essai.racine;
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await jusqua(async () => (await apercu()).boitierCode === "branche", "the box is not plugged in", 15000);
  await session.executer(`window.__ecoute = [];
     window.coquille.listen("ecoute", (e) => window.__ecoute.push(e));`);
});

after(async () => {
  if (process.env.ORVANEL_PULSE_PID > 0) process.kill(Number(process.env.ORVANEL_PULSE_PID), "SIGCONT");
  boitier?.arreter();
  try {
    await programme?.fermer();
  } catch {
    // already ended by `quitter`
  }
  try {
    pactl("set-default-sink", "spk");
    for (const m of modules) pactl("unload-module", m);
  } catch {
    // left for the daemon's end
  }
});

test("ecoute_appareils answers the null sink as the output to listen to", async () => {
  assert.deepEqual(await invoke("ecoute_appareils"), { sortie: "Essai", micros: [] });
});

test("the PC's sound: silence keeps the rhythm, then each click flashes the lamp and counts", async () => {
  assert.equal(await invoke("ecoute_debut", ecoute("sortie")), null);
  await pause(10000);
  const calme = await apercu();
  assert.equal(calme.rythme?.source, "pc", JSON.stringify(calme.rythme));
  assert.equal(calme.rythme.ecoute.entree, "sortie");
  assert.equal(calme.rythme.ecoute.appareil, "Essai");
  assert.equal(calme.rythme.ecoute.entendu, false);
  assert.ok(calme.rythme.ecoute.silence >= 9, `silence ${calme.rythme.ecoute.silence}`);

  const seize = clics("seize.wav", 16);
  const avant = calme.rythme.temps;
  const depuis = performance.now();
  await jouer(seize, "spk");
  await pause(700);
  const apres = await apercu();
  assert.equal(apres.rythme.ecoute.entendu, true);
  const temps = apres.rythme.temps - avant;
  assert.ok(temps >= 15 && temps <= 16, `${temps} beats counted for 16 clicks`);
  const n = await eclairsAuMoins(depuis, 15);
  assert.ok(n >= 15 && n <= 16, `${n} flashes at the box for 16 clicks`);
});

test("a second null sink made default is followed within 3 s; its clicks keep the lamps flashing", async () => {
  modules.push(pactl("load-module", "module-null-sink", "sink_name=spk2", "rate=48000",
    "sink_properties=device.description=Essai2"));
  const bascule = performance.now();
  pactl("set-default-sink", "spk2");
  await jusqua(async () => (await apercu()).rythme?.ecoute?.appareil === "Essai2",
    "the listening never moved to the new default output", 3000, 50);
  assert.ok(performance.now() - bascule <= 3000);

  const avant = (await apercu()).rythme.temps;
  const depuis = performance.now();
  await jouer(clics("huit.wav", 8), "spk2");
  await pause(700);
  const temps = (await apercu()).rythme.temps - avant;
  assert.ok(temps >= 7 && temps <= 8, `${temps} beats for 8 clicks on the new output`);
  const n = await eclairsAuMoins(depuis, 7);
  assert.ok(n >= 7, `${n} flashes at the box for 8 clicks`);
  assert.deepEqual(await session.executer("return window.__ecoute;"), []);
});

test("a microphone: a pipe source's clicks flash the lamps; unloaded, listening stops and says so", async () => {
  assert.equal(await invoke("rythme_arret"), null);
  const fifo = path.join(racine, "tube.fifo");
  modules.push(pactl("load-module", "module-pipe-source", "source_name=tube", `file=${fifo}`, "format=s16le",
    "rate=44100", "channels=1", "source_properties=device.description=Tube"));
  const tube = modules.at(-1);
  const sortieMoniteur = pactl("list", "short", "sources").split("\n").find((l) => l.includes("spk.monitor")).split("\t")[0];

  // The pipe fed in real time (88200 bytes a second): 1.5 s of silence, 8 clicks, then
  // silence until it is unloaded (a pipe source with no writer delivers nothing).
  const donnees = Buffer.concat([Buffer.alloc(132300), readFileSync(clics("tube.raw", 8, ["-t", "raw"]))]);
  const tuyau = nourrirTube(fifo, donnees);
  try {
    assert.equal(await invoke("ecoute_debut", ecoute("micro", "Tube")), null);
    const avant = (await apercu()).rythme;
    assert.equal(avant.ecoute.entree, "micro");
    assert.equal(avant.ecoute.appareil, "Tube");
    const depuis = performance.now();
    await pause(Math.max(0, tuyau.debut + 1500 - performance.now()) + 4500);
    const apres = (await apercu()).rythme;
    assert.ok(apres.temps - avant.temps >= 7, `${apres.temps - avant.temps} beats for 8 clicks from the microphone`);
    const n = await eclairsAuMoins(depuis, 7);
    assert.ok(n >= 7, `${n} flashes at the box for 8 clicks from the microphone`);

    // Unplugged: the stream fails, the reopenings find no microphone of that name.
    let surMoniteur = false;
    const guet = setInterval(() => {
      try {
        if (pactl("list", "short", "source-outputs").split("\n").some((l) => l.split("\t")[2] === sortieMoniteur))
          surMoniteur = true;
      } catch {
        // the daemon busy: next time
      }
    }, 100);
    pactl("unload-module", tube);
    modules.pop();
    const retire = performance.now();
    const recus = await jusqua(() => session.executer("return window.__ecoute;").then((r) => r.length && r),
      "the page never got the event ecoute", 4000, 50);
    clearInterval(guet);
    assert.ok(performance.now() - retire <= 4000);
    assert.deepEqual(recus, [{ event: "ecoute", payload: { texte: ARRET_MICRO } }]);
    assert.equal((await apercu()).rythme, null);
    assert.match(programme.erreurs(), /Orvanel, écoute perdue : ./);
    assert.equal(surMoniteur, false, "the microphone's stream was moved to spk.monitor");
  } finally {
    tuyau.arreter();
  }
});

test("a hung sound server: the commands answer within their deadlines and quitter ends the program", async () => {
  const pid = Number(process.env.ORVANEL_PULSE_PID);
  assert.ok(pid > 0, "the tests' PulseAudio daemon");
  process.kill(pid, "SIGSTOP");
  try {
    let t = performance.now();
    const appareils = await session.invoke("ecoute_appareils");
    assert.ok(performance.now() - t <= 4500, `ecoute_appareils took ${Math.round(performance.now() - t)} ms`);
    if ("ok" in appareils) assert.deepEqual(appareils.ok, { sortie: null, micros: [] });
    t = performance.now();
    const debut = await session.invoke("ecoute_debut", ecoute("sortie"));
    assert.ok(performance.now() - t <= 8500, `ecoute_debut took ${Math.round(performance.now() - t)} ms`);
    assert.ok("erreur" in debut, JSON.stringify(debut));

    const fin = performance.now();
    session.invoke("quitter").catch(() => {});
    assert.equal(await programme.code(5000), 0);
    assert.ok(performance.now() - fin <= 2000, `the program ended ${Math.round(performance.now() - fin)} ms after quitter`);
  } finally {
    process.kill(pid, "SIGCONT");
  }
});
