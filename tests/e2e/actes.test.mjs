// Acts in the real program: a room of two lamps on the fake USB box, the music on a private
// PulseAudio daemon with a null sink whose monitor is recorded. An act is created and given cue
// marks, opened and played: the music is heard on the sink and the box's frames take each cue
// mark's colour; jumps, trials, the lamp guard, stop, a frozen sound server and a prepared frame
// file.
// e2e: runs alone (it times the music and the pointer against the box's frames)
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { jusqua } from "./programme.mjs";
import { Boitier, CHOIX_BOITIER_USB, aux, demarrerPulsePret, dossierDonnees, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

const JARDIN = 1;
const COUR = 10;

let programme;
let boitier;
let session;
let donnees;
let pulse;
let enregistrement;

// Records the sink's monitor as 16-bit mono samples at 8000 Hz.
function enregistrer(p) {
  const octets = [];
  const parec = spawn("parec", ["-d", "spk.monitor", "--rate=8000", "--channels=1", "--format=s16le",
    "--latency-msec=20"], { env: p.env, stdio: ["ignore", "pipe", "ignore"] });
  parec.stdout.on("data", (d) => octets.push(d));
  return {
    arreter: () => parec.kill("SIGTERM"),
    // The loudest sample heard so far.
    crete: () => {
      const b = Buffer.concat(octets);
      let m = 0;
      for (let i = 0; i + 1 < b.length; i += 2) m = Math.max(m, Math.abs(b.readInt16LE(i)));
      return m;
    },
  };
}

before(async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
  pulse = await demarrerPulsePret(essai.racine);
  donnees = dossierDonnees(essai);
  mkdirSync(path.join(donnees, "musiques"), { recursive: true });
  execFileSync("sox", ["-n", "-r", "48000", "-c", "1", "-b", "16", path.join(donnees, "musiques", "Valse.wav"),
    "synth", "12", "sine", "440", "vol", "0.5"]);
  essai.env.PULSE_SERVER = pulse.serveur;
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await jusqua(async () => (await invoke("apercu")).boitierCode === "branche", "the box is not plugged in", 15000);
  enregistrement = enregistrer(pulse);
});
after(async () => {
  enregistrement?.arreter();
  boitier?.arreter();
  await programme?.fermer();
  pulse?.processus.kill("SIGCONT");
  pulse?.processus.kill("SIGTERM");
});

async function appel(nom, args) {
  return session.invoke(nom, args);
}
const invoke = (nom, args) => session.invokeReussi(nom, args);
const spectacle = async () => (await invoke("apercu")).spectacle;

const reglage = (couleur) => ({ allumee: true, couleur, force: 100 });
const scene = (couleur) => ({ jardin: reglage(couleur), cour: reglage(couleur) });
// Both lamps showing [r, v, b] at full strength.
const enCouleur = (r, v, b) => (c) => aux(c, JARDIN, [r, v, b]) && aux(c, COUR, [255, r, v, b, 0]);
// Both lamps lit in the hue of [r, v, b] (each 0 or 255), at any strength above 0.
const enTeinte = (r, v, b) => (c) => {
  const j = c.slice(JARDIN - 1, JARDIN + 2);
  const force = Math.max(...j);
  return force > 0 && j.every((x, i) => x === ([r, v, b][i] ? force : 0)) && c[COUR - 1] > 0 && aux(c, COUR + 1, [r, v, b, 0]);
};
// The room dark: the projector's colours and the PAR's intensity at 0 (its colour channels
// may keep their last values behind a closed intensity).
const sombre = (c) => aux(c, JARDIN, [0, 0, 0]) && c[COUR - 1] === 0;
const ROUGE = [255, 0, 0, 0];
const VERT = [0, 255, 0, 0];
const BLEU = [0, 0, 255, 0];

let id;
const fichierActe = () => path.join(donnees, "actes", `${id}.json`);

test("creer_acte writes the act file of a new perso id, byte for byte", async () => {
  const avant = Math.floor(Date.now() / 1000);
  const acte = await invoke("creer_acte", { nom: "  Valse  ", musique: "Valse.wav" });
  id = acte.id;
  const t = Number(id.slice("perso-".length));
  assert.ok(t >= avant && t <= avant + 5, id);
  assert.deepEqual(acte, { id, nom: "Valse", musique: "Valse.wav", chansons: [], fin: 0, duree: 12, reperes: [], aLaMain: true });
  assert.equal(readFileSync(fichierActe(), "utf8"),
    `{\n  "id": "${id}",\n  "nom": "Valse",\n  "musique": "Valse.wav",\n  "chansons": [],\n  "fin": 0.0,\n` +
    `  "duree": 12.0,\n  "reperes": [],\n  "aLaMain": true\n}`);
  assert.deepEqual((await invoke("actes")).map((a) => a.id), [id]);
});

test("modifier_acte rewrites only the files that changed", async () => {
  const reperes = [{ t: 0, scene: scene(ROUGE) }, { t: 1, scene: scene(VERT) }, { t: 2, scene: scene(BLEU) }];
  const ouvert = await invoke("modifier_acte", { acte: { id, reperes } });
  assert.equal(ouvert.reperes.length, 3);
  assert.equal(ouvert.voiesModifiables, true);
  const ecrit = statSync(fichierActe()).ino;
  await invoke("modifier_acte", { acte: { id, reperes } });
  assert.equal(statSync(fichierActe()).ino, ecrit);
  assert.ok(!readdirSync(path.join(donnees, "actes")).includes(`${id}.blocs`));
});

test("ouvrir_acte then lecture: the music is heard and the frames take each cue mark's colour", async () => {
  const ouvert = await invoke("ouvrir_acte", { id });
  assert.equal(ouvert.duree, 12);
  const s = await spectacle();
  assert.equal(s.joue, false);
  assert.equal(s.feltanes, false);
  const silence = enregistrement.crete();
  assert.ok(silence < 200, `the sink carried sound before play: ${silence}`);

  await invoke("lecture", { joue: true });
  // The act lights the room from dark over 1 s of the program's clock while the marks follow
  // the music's: the rise may still be going on when the second mark comes, so each of the two
  // first marks is known by its hue, at whatever strength.
  const rouge = await boitier.attendre(enTeinte(255, 0, 0), "the first cue mark's red");
  const vert = await boitier.attendre(enTeinte(0, 255, 0), "the second cue mark's green", { depuis: rouge.quand });
  const bleu = await boitier.attendre(enCouleur(0, 0, 255), "the third cue mark's blue", { depuis: vert.quand });
  // Timed by the program's own clock (its frames), not by this runner's, late under load.
  const ecart = Boitier.entre(vert, bleu);
  assert.ok(ecart > 900 && ecart < 1100, `green to blue took ${Math.round(ecart)} ms`);
  await jusqua(() => enregistrement.crete() > 8000, "the music never reached the sink's monitor", 5000);
  const joue = await spectacle();
  assert.equal(joue.joue, true);
  assert.equal(joue.feltanes, true);
});

test("a lamp command while the act plays gets the act's sentence", async () => {
  const r = await appel("plein_feu", {});
  assert.equal(r.erreur, "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.");
});

test("aller_a moves the music and the frames together", async () => {
  const envoi = performance.now();
  assert.equal(await invoke("aller_a", { position: 1.2 }), null);
  await boitier.attendre(enCouleur(0, 255, 0), "green after the jump to 1.2 s", { depuis: envoi });
  const s = await spectacle();
  assert.ok(s.position >= 1.2 && s.position < 1.9, `position ${s.position}`);
});

test("essayer_acte changes the frames and writes nothing", async () => {
  await invoke("lecture", { joue: false });
  await invoke("aller_a", { position: 0.5 });
  await boitier.attendre(enCouleur(255, 0, 0), "red at 0.5 s");
  const texte = readFileSync(fichierActe(), "utf8");
  const envoi = performance.now();
  assert.equal(await invoke("essayer_acte", { acte: { id, reperes: [{ t: 0, scene: scene(BLEU) }] } }), null);
  await boitier.attendre(enCouleur(0, 0, 255), "the trial's blue", { depuis: envoi });
  assert.equal(readFileSync(fichierActe(), "utf8"), texte);
  // A saving change with only the id ends the trial.
  await invoke("modifier_acte", { acte: { id } });
  await boitier.attendre(enCouleur(255, 0, 0), "the stored red again", { depuis: performance.now() });
});

test("arret fades the frames to zero in about 1 s and the position reads 0", async () => {
  await invoke("lecture", { joue: true });
  await boitier.attendre(enCouleur(0, 255, 0), "green while playing", { depuis: performance.now() });
  const envoi = performance.now();
  assert.equal(await invoke("arret"), null);
  // The last frame the box had when the answer came: from there on, frames count the time.
  const aLaReponse = boitier.derniere();
  const noir = await boitier.attendre(sombre, "the dark room", { depuis: envoi });
  // The fade runs from the first frame that dims to the first dark one (the call itself may
  // take a while to travel through the page under load).
  const debut = await boitier.attendre((c) => c[JARDIN] < 255 /* the projector's green */, "the fade's first frame", { depuis: envoi });
  const duree = Boitier.entre(debut, noir);  // the program's own clock
  assert.ok(duree > 800 && duree < 1300, `the fade took ${Math.round(duree)} ms`);
  const apresReponse = Boitier.entre(aLaReponse, noir);
  assert.ok(apresReponse < 1300, `dark ${apresReponse} ms after the answer`);
  const s = await spectacle();
  assert.equal(s.position, 0);
  assert.equal(s.joue, false);
  assert.equal(s.feltanes, false);
});

test("a frozen sound server: aller_a answers after 3 s, the frames go dark", async () => {
  await invoke("lecture", { joue: true });
  await boitier.attendre(enCouleur(0, 255, 0), "green while playing", { depuis: performance.now() });
  pulse.processus.kill("SIGSTOP");
  try {
    // The wait is timed in the page, around the command itself.
    const envoi = performance.now();
    const { duree, ...r } = await session.invokeChronometre("aller_a", { position: 4 });
    assert.equal(r.erreur, "La musique ne répond plus (sortie son débranchée ?) : rechoisissez l'acte.");
    assert.ok(duree > 2900 && duree < 4500, `the jump answered after ${Math.round(duree)} ms`);
    await boitier.attendre(sombre, "the dark room", { depuis: envoi + duree });
    const s = await spectacle();
    assert.equal(s.feltanes, false);
    assert.equal(s.joue, false);
  } finally {
    pulse.processus.kill("SIGCONT");
  }
});

test("a prepared act plays the channel values of its frame file", async () => {
  writeFileSync(path.join(donnees, "actes", "canaux.json"), JSON.stringify({ id: "canaux", musique: "Valse.wav" }));
  writeFileSync(path.join(donnees, "actes", "canaux.piste.json"),
    JSON.stringify({ pas: [[0, 60, [[0, 10, 0], [1, 20, 0], [2, 30, 0], [9, 255, 0], [10, 40, 0]]]] }));
  const ouvert = await invoke("ouvrir_acte", { id: "canaux" });
  assert.equal(ouvert.aLaMain, false);
  const envoi = performance.now();
  await invoke("lecture", { joue: true });
  await boitier.attendre((c) => aux(c, JARDIN, [10, 20, 30]) && aux(c, COUR, [255, 40]), "the frame file's values",
    { depuis: envoi });
  await invoke("arret");
});
