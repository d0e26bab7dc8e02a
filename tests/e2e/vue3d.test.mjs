// The 3-D room view and the rehearsal in the real program: a par, a moving head with two copies,
// a bar and a lamp with arms on the fake USB box, the music on a private PulseAudio daemon with
// a null sink. The view is opened from the Plan screen; whether this machine's WebKit gives the
// page a WebGL 2 context decides whether the 3-D checks run or the fallback is asserted (the
// skipped checks are reported as such). A rehearsal then plays an act whose cue marks light
// every lamp, in the 3-D room only: the box keeps the room's blue, byte for byte, while the
// rehearsal's state shows colours and the sink carries the music; the room's act playing pauses
// it. vue3d-sans.test.mjs proves the fallback with WebGL switched off.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as attendre } from "node:timers/promises";

import { allerA, attendreEcran, ecouterMessages, fr, messagesVus, photographier } from "./ecran.mjs";
import { jusqua } from "./programme.mjs";
import { demarrerPulse, dossierDonnees, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

const CHOIX = JSON.stringify({ modele: "enttec-dmx-usb-pro", port: "/dev/ttyUSB7", serie: "A1B2C3D4", version: 1 });
const IMPOSSIBLE = "La vue 3D ne peut pas s’afficher sur cet ordinateur. Le plan reste disponible.";
const BLEU = [0, 0, 255, 0];
const ROUGE = [255, 0, 0, 0];
const IDS = ["par", "lyre", "barre", "araignee"];

let programme;
let boitier;
let session;
let donnees;
let pulse;
let parec;
let crete = 0;
let webgl = null; // null until known: true when the page got a WebGL 2 context

const reglage = (couleur) => ({ allumee: true, couleur, force: 100 });
const scene = (couleur) => Object.fromEntries(IDS.map((id) => [id, reglage(couleur)]));

async function invoke(nom, args) {
  const r = await session.invoke(nom, args);
  assert.ok(!("erreur" in r), `${nom}: ${r.erreur}`);
  return r.ok;
}
const etat3d = () => session.executer("return vue3dEtat();");

before(async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-repetition.json"), "boitier.json": CHOIX });
  pulse = demarrerPulse(essai.racine);
  await jusqua(() => {
    execFileSync("pactl", ["info"], { env: pulse.env, stdio: "ignore" });
    return true;
  }, "the sound server did not start", 10000);
  donnees = dossierDonnees(essai);
  mkdirSync(path.join(donnees, "musiques"), { recursive: true });
  mkdirSync(path.join(donnees, "actes"), { recursive: true });
  execFileSync("sox", ["-n", "-r", "48000", "-c", "1", "-b", "16", path.join(donnees, "musiques", "Valse.wav"),
    "synth", "30", "sine", "440", "vol", "0.5"]);
  writeFileSync(path.join(donnees, "actes", "perso-1.json"), JSON.stringify({
    id: "perso-1", nom: "Valse <i>rouge</i>", musique: "Valse.wav", fin: 0, duree: 30, aLaMain: true,
    reperes: [{ t: 0, nom: "tout rouge", scene: scene(ROUGE), fondu: 0 }],
  }));
  essai.env.PULSE_SERVER = pulse.serveur;
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await attendreEcran(session);
  await ecouterMessages(session);
  await jusqua(async () => (await invoke("apercu")).boitierCode === "branche", "the box is not plugged in", 15000);
  const octets = [];
  parec = spawn("parec", ["-d", "spk.monitor", "--rate=8000", "--channels=1", "--format=s16le", "--latency-msec=20"],
    { env: pulse.env, stdio: ["ignore", "pipe", "ignore"] });
  parec.stdout.on("data", (d) => {
    octets.push(d);
    for (let i = 0; i + 1 < d.length; i += 2) crete = Math.max(crete, Math.abs(d.readInt16LE(i)));
  });
});

after(async () => {
  parec?.kill("SIGTERM");
  boitier?.arreter();
  await programme?.fermer();
  pulse?.processus.kill("SIGTERM");
});

test("the Plan screen opens the room in 3-D, or says why it cannot", async (t) => {
  await invoke("appliquer", { scene: scene(BLEU), fondu: 0 });
  await allerA(session, "plan");
  await session.executer(`document.querySelector(".vue3d-choix button:nth-child(2)").click();`);
  const e = await jusqua(async () => {
    const x = await etat3d();
    return x.refus || x.pret ? x : null;
  }, "the 3-D view neither opened nor refused", 60000);
  webgl = !e.refus;
  if (!webgl) {
    assert.equal(e.refus, IMPOSSIBLE);
    assert.equal(e.mode, "plan");
    assert.ok((await messagesVus(session)).some((m) => m.includes(IMPOSSIBLE)));
    const charges = await session.executer(
      "return performance.getEntriesByType('resource').map((r) => r.name).filter((n) => /three|vue3d-/.test(n));");
    assert.deepEqual(charges, []);
    t.skip("this machine's WebKit refuses WebGL 2: the 3-D checks did not run");
    return;
  }
  assert.equal(e.mode, "3d");
  assert.equal(e.exemplaires, 5);
  assert.deepEqual(e.silhouettes, ["projecteur", "lyre", "lyre", "barre", "araignee"]);
  // Names reach the page as text only.
  const noms = await session.executer("return [...document.querySelectorAll('.vue3d-nom')].map((n) => n.textContent);");
  assert.ok(noms.includes("Lyres <b>contre</b>"), JSON.stringify(noms));
  await jusqua(async () => (await etat3d()).faisceaux > 0, "no beam was drawn", 10000);
  await photographier(session, "vue3d-ensemble.png");
  await session.executer(`[...document.querySelectorAll(".vue3d-vues button")][2].click();`);
  await attendre(800);
  await photographier(session, "vue3d-dessus.png");

  // A fixed ambiance settles and then draws nothing.
  await attendre(1500);
  const avant = (await etat3d()).images;
  await attendre(2000);
  assert.equal((await etat3d()).images, avant, "a still room kept drawing");
  // A strobe keeps drawing, and the word gives its true rate.
  await invoke("strobe", { vitesse: 8 });
  await jusqua(async () => (await etat3d()).images > avant + 10, "a strobe drew no image", 10000);
  const mot = await session.executer("return document.querySelector('.vue3d-mot').textContent;");
  assert.equal(mot, fr("Strobe : 8 éclairs par seconde"));
  await invoke("strobe", { vitesse: null });
  // A software renderer here: its step and drawing time are reported, never hidden.
  const fin = await etat3d();
  console.log(`# 3-D: palier ${fin.palier}, msImage ${fin.msImage}, rapport ${fin.rapport}, images ${fin.images}`);
});

test("full screen covers the window, Escape gives it back, another screen leaves it", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here: the 3-D view stays on the plan");
  await session.executer(`document.querySelector(".vue3d-plein").click();`);
  await jusqua(async () => (await etat3d()).pleinFenetre === true, "the window did not go full screen", 10000);
  const noir = await session.executer("return getComputedStyle(document.querySelector('.vue3d-securite')).display;");
  assert.equal(noir, "flex");
  // A gesture brings back the controls that 3 s of stillness faded.
  await session.executer(`window.dispatchEvent(new PointerEvent("pointermove"));`);
  assert.equal(await session.executer("return document.querySelector('.vue3d-cadre').classList.contains('calme');"), false);
  await photographier(session, "vue3d-plein-ecran.png");
  await session.executer(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));`);
  await jusqua(async () => (await etat3d()).plein === null, "Escape did not leave full screen", 5000);
  await session.executer(`document.querySelector(".vue3d-plein").click();`);
  await jusqua(async () => (await etat3d()).pleinFenetre === true, "the window did not go full screen again", 10000);
  // The rail is under the full-screen frame: the screen is changed as the rail's click does.
  await session.executer(`montrerVue("lampes");`);
  await jusqua(async () => (await etat3d()).plein === null, "another screen kept full screen", 5000);
  assert.equal((await etat3d()).pleinFenetre, false);
  await allerA(session, "plan");
});

test("a rehearsal plays on the PC and in the 3-D room, never at the box", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here: the rehearsal lives in the 3-D view");
  await jusqua(async () => (await etat3d()).mode === "3d", "the 3-D view is not shown");
  const salle = boitier.derniere().canaux.slice(0, 80);
  await session.executer(`document.querySelector(".repetition-ouvrir").click();`);
  await jusqua(() => session.executer("return document.querySelectorAll('.repetition-acte').length === 1;"),
    "the act list did not show");
  await photographier(session, "repetition-liste.png");
  await session.executer(`document.querySelector(".repetition-acte").click();`);
  await jusqua(() => session.executer("return repetitionEtat().active && repetitionEtat().joue;"), "the rehearsal did not start");
  const debut = performance.now();
  const vue = await jusqua(async () => {
    const v = await session.executer("return repetitionEtat().derniereVue;");
    return v && v.lampes.find((l) => l.id === "par" && l.couleur[0] > 200) ? v : null;
  }, "the rehearsal's lamps never turned red", 10000);
  assert.equal(vue.repetition, true);
  await photographier(session, "repetition-barre.png");
  await jusqua(() => crete > 8000, "the rehearsal's music never reached the sink", 10000);
  await attendre(Math.max(0, 10000 - (performance.now() - debut)));
  for (const trame of boitier.trames.filter((x) => x.quand >= debut)) {
    assert.deepEqual(trame.canaux.slice(0, 80), salle, "a frame at the box changed during the rehearsal");
  }
  // The room's act playing pauses it.
  await invoke("ouvrir_acte", { id: "perso-1" });
  await invoke("lecture", { joue: true });
  await jusqua(() => session.executer("return document.querySelector('.repetition-note').textContent === arguments[0];",
    [fr("Répétition en pause : un spectacle joue dans la salle.")]), "the rehearsal's note did not say it was paused", 5000);
  await invoke("arret");
  // Leaving shows the real room again.
  await session.executer(`[...document.querySelectorAll(".repetition-bandeau button")].at(-1).click();`);
  await jusqua(() => session.executer("return !document.body.hasAttribute('data-repetition');"), "the rehearsal did not end");
  assert.equal(await invoke("repetition_etat"), null);
});

test("three context losses end on the plan; after twenty openings a 21st still draws", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  for (let k = 0; k < 20; k++) {
    await session.executer(`document.querySelector("#vue3d .vue3d-choix button:nth-child(1)").click();`);
    await session.executer(`document.querySelector("#vue3d .vue3d-choix button:nth-child(2)").click();`);
    await jusqua(async () => (await etat3d()).pret, `opening ${k + 1} did not draw`, 30000);
  }
  const e = await etat3d();
  assert.ok(e.images >= 1 && !e.panne);
  // Each loss stops the room after 5 s; "Réessayer" makes a new one on a new canvas.
  for (let k = 0; k < 3; k++) {
    await jusqua(async () => (await etat3d()).pret, "the room is not ready to lose its context", 30000);
    await session.executer(
      `document.querySelector(".vue3d-toile").getContext("webgl2").getExtension("WEBGL_lose_context").loseContext();`);
    if (k === 2) break;
    await jusqua(() => session.executer(`const b = document.querySelector(".vue3d-avis button.principal");
      if (!b) return false; b.click(); return true;`), "the stopped notice did not offer to try again", 15000);
  }
  await jusqua(async () => (await etat3d()).mode === "plan", "three losses did not end on the plan", 10000);
  assert.ok((await messagesVus(session)).includes(fr(IMPOSSIBLE)));
});
