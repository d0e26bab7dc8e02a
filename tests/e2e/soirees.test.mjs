// Evenings in the real program: a room of two lamps on the fake USB box, the musics (made with
// sox, about 20 s each) on a private PulseAudio daemon with a null sink. An evening whose middle
// music is gone plays its first piece then its third by itself, the lights cross-fading at the
// change and going dark after the end; next, previous and play on a finished evening; pieces
// added by name wait in their soft light until the preparation thread lights them, while
// renames and reorders sent meanwhile all reach the file; trashing the evening in play darkens
// the room and moves its files to the trashes; SIGTERM while both evening threads work.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { jusqua } from "./programme.mjs";
import { CHOIX_BOITIER_USB, aux, demarrerPulsePret, dossierDonnees, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

const JARDIN = 1;
const COUR = 10;
const DUREE = 20;

let programme;
let boitier;
let session;
let donnees;
let pulse;

// A sine of `hz` with a beat of clicks at 120 BPM over it, `secondes` long, in the music folder.
function poserMusique(nom, hz, secondes = DUREE) {
  const musiques = path.join(donnees, "musiques");
  const ton = path.join(musiques, `.ton-${nom}`);
  const clics = path.join(musiques, `.clics-${nom}`);
  execFileSync("sox", ["-n", "-r", "44100", "-c", "2", "-b", "16", ton, "synth", String(secondes), "sine", String(hz),
    "vol", "0.3"]);
  execFileSync("sox", ["-n", "-r", "44100", "-c", "2", "-b", "16", clics, "synth", "0.02", "sine", "1500",
    "fade", "0", "0.02", "0.015", "pad", "0", "0.48", "repeat", String(secondes * 2 - 1)]);
  execFileSync("sox", ["-m", ton, clics, path.join(musiques, nom), "trim", "0", String(secondes)]);
  rmSync(ton);
  rmSync(clics);
}

before(async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
  pulse = await demarrerPulsePret(essai.racine);
  donnees = dossierDonnees(essai);
  mkdirSync(path.join(donnees, "musiques"), { recursive: true });
  for (const [nom, hz] of [["un.wav", 330], ["deux.wav", 440], ["trois.wav", 550]]) poserMusique(nom, hz);
  essai.env.PULSE_SERVER = pulse.serveur;
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await jusqua(async () => (await invoke("apercu")).boitierCode === "branche", "the box is not plugged in", 15000);
  // Every "soiree" event, with the page's time of arrival.
  await session.executerAsync(
    `const fin = arguments[arguments.length - 1];
     window.__soirees = [];
     window.coquille.listen("soiree", (e) => window.__soirees.push({ quand: performance.now(), charge: e.payload }))
       .then(() => fin(true), (e) => fin(String(e)));`);
});
after(async () => {
  boitier?.arreter();
  await programme?.fermer();
  pulse?.processus.kill("SIGCONT");
  pulse?.processus.kill("SIGTERM");
});

async function appel(nom, args) {
  return session.invoke(nom, args);
}
const invoke = (nom, args) => session.invokeReussi(nom, args);
const evenements = async () => session.executer("return window.__soirees;");
// The "soiree" events of kind `quoi` that arrived after the first `depuis` events.
async function evenementsDe(quoi, depuis = 0) {
  return (await evenements()).slice(depuis).filter((e) => e.charge.quoi === quoi).map((e) => e.charge);
}
async function attendreEvenement(quoi, voulu, message, delai = 60000, depuis = 0) {
  return jusqua(async () => (await evenementsDe(quoi, depuis)).find(voulu), message, delai, 200);
}
const nombreEvenements = async () => (await evenements()).length;

const reglage = (couleur) => ({ allumee: true, couleur, force: 100 });
const scene = (couleur) => ({ jardin: reglage(couleur), cour: reglage(couleur) });
const enCouleur = (r, v, b) => (c) => aux(c, JARDIN, [r, v, b]) && aux(c, COUR, [255, r, v, b, 0]);
const ROUGE_PLEIN = enCouleur(255, 0, 0);
const BLEU_PLEIN = enCouleur(0, 0, 255);
// The room dark: the projector's colours and the PAR's intensity at 0.
const sombre = (c) => aux(c, JARDIN, [0, 0, 0]) && c[COUR - 1] === 0;
// The first frame received after `trame` that satisfies `voulue` (frames read together share
// their time: the order counts, not the time).
function premiereApres(trame, voulue, quoi) {
  const suivante = boitier.trames.slice(boitier.trames.indexOf(trame) + 1).find((t) => voulue(t.canaux));
  assert.ok(suivante, `no frame of ${quoi}`);
  return suivante;
}
// The time from frame `a` to frame `b`, told two ways that a loaded machine bends in opposite
// directions: by the times they were read (frames read together share one) and by their count
// at the output's 33 ms cadence (a late output drops cycles). A span is long enough when the
// longer reading says so, short enough when the shorter one does.
function duree(a, b) {
  const lues = b.quand - a.quand;
  const comptees = (boitier.trames.indexOf(b) - boitier.trames.indexOf(a)) * 33;
  return { longue: Math.max(lues, comptees), courte: Math.min(lues, comptees), texte: `${Math.round(lues)} ms read, ${comptees} ms counted` };
}
// The frames between two times where the lamps' first channels change, for failure messages.
function changements(depuis, jusqua_) {
  const vus = [];
  let avant = "";
  for (const t of boitier.trames) {
    if (t.quand < depuis || t.quand > jusqua_) continue;
    const c = JSON.stringify([t.canaux.slice(JARDIN - 1, JARDIN + 2), t.canaux.slice(COUR - 1, COUR + 4)]);
    if (c !== avant) vus.push(`${Math.round(t.quand - depuis)} ms ${c}`);
    avant = c;
  }
  return vus.slice(0, 30).join("; ");
}
const fichierSoiree = (id) => path.join(donnees, "soirees", `${id}.json`);
const lireSoiree = (id) => JSON.parse(readFileSync(fichierSoiree(id), "utf8"));
const lireActe = (id) => JSON.parse(readFileSync(path.join(donnees, "actes", `${id}.json`), "utf8"));
const position = async () => (await invoke("apercu")).spectacle.position;

let bal;      // the evening of three pieces, the middle one without its music
let actes;    // its pieces' act ids

test("pieces added by name are morceau acts in the waiting light", async () => {
  bal = (await invoke("creer_soiree", { nom: "Bal" })).id;
  const vue = await invoke("soiree_ajouter", { id: bal, musiques: ["un.wav", "deux.wav", "trois.wav"] });
  actes = vue.morceaux.map((m) => m.acte);
  assert.equal(actes.length, 3);
  for (const [i, acte] of actes.entries()) {
    assert.match(acte, /^morceau-/);
    const a = lireActe(acte);
    assert.equal(a.nom, ["un", "deux", "trois"][i]);
    assert.equal(a.aLaMain, true);
    assert.equal(a.reperes[0].nom, "Attente");
  }
  // Their own lights, red then blue, by hand: the pieces are retouched and keep them.
  await invoke("modifier_acte", { acte: { id: actes[0], reperes: [{ t: 0, scene: scene([255, 0, 0, 0]) }], voies: [] } });
  await invoke("modifier_acte", { acte: { id: actes[2], reperes: [{ t: 0, scene: scene([0, 0, 255, 0]) }], voies: [] } });
  await invoke("modifier_soiree", { soiree: { id: bal, fin: "noir" } });
  const s = lireSoiree(bal);
  assert.equal(s.fin, "noir");
  assert.equal(s.morceaux[0].retouche, true);
  assert.equal(s.morceaux[2].retouche, true);
  rmSync(path.join(donnees, "musiques", "deux.wav"));
});

test("the evening plays piece 1 then piece 3 by itself, cross-fading, and ends in the dark", async () => {
  const depuis = await nombreEvenements();
  const premier = await invoke("soiree_jouer", { id: bal, rang: 0, lecture: true });
  assert.equal(premier.id, actes[0]);
  const rouge = await boitier.attendre(ROUGE_PLEIN, "the first piece's red", { delai: 10000 });
  // Close to the end of the first piece: the follower opens the third ahead and moves to it.
  await invoke("aller_a", { position: DUREE - 6 });
  const morceau = await attendreEvenement("morceau", () => true, "no piece change", 30000, depuis);
  assert.equal(morceau.rang, 2);
  assert.equal(morceau.soiree, bal);
  assert.equal(morceau.acte.id, actes[2]);
  const bleu = await boitier.attendre(BLEU_PLEIN, "the third piece's blue", { depuis: rouge.quand, delai: 30000 });
  const debut = premiereApres(rouge, (c) => !ROUGE_PLEIN(c), "the cross-fade's start");
  const fondu = duree(debut, bleu);
  assert.ok(fondu.longue > 1100 && fondu.courte < 2200, `the cross-fade took ${fondu.texte}: ${changements(rouge.quand, bleu.quand)}`);
  assert.equal((await invoke("apercu")).soiree.rang, 2);

  await invoke("aller_a", { position: DUREE - 3 });
  const finie = await attendreEvenement("finie", () => true, "the evening did not finish", 30000, depuis);
  assert.deepEqual(Object.keys(finie), ["quoi", "soiree"]);
  assert.equal(finie.soiree, bal);
  const noir = await boitier.attendre(sombre, "the dark room after the end", { depuis: bleu.quand, delai: 15000 });
  const baisse = premiereApres(bleu, (c) => !BLEU_PLEIN(c), "the end's first dimmed frame");
  const extinction = duree(baisse, noir);
  assert.ok(extinction.longue > 700 && extinction.courte < 1600,
    `the end's fade took ${extinction.texte}: ${changements(bleu.quand, noir.quand)}`);
  const morceaux = (await evenementsDe("morceau", depuis)).map((e) => e.rang);
  assert.deepEqual(morceaux, [2]);
  const apercu = await invoke("apercu");
  assert.equal(apercu.soiree.finie, true);
  assert.equal(apercu.soiree.rang, 2);
});

test("play on the finished evening starts it again; next and previous move between pieces", async () => {
  let depuis = await nombreEvenements();
  const envoi = performance.now();
  assert.equal(await invoke("lecture", { joue: true }), null);
  const relance = await attendreEvenement("morceau", () => true, "no restart", 15000, depuis);
  assert.equal(relance.rang, 0);
  await boitier.attendre(ROUGE_PLEIN, "red again", { depuis: envoi, delai: 10000 });
  assert.equal((await invoke("apercu")).soiree.finie, false);

  // Paused from here: the music's position moves only when the test jumps.
  await invoke("lecture", { joue: false });
  depuis = await nombreEvenements();
  const suivant = await invoke("soiree_suivant");
  assert.equal(suivant.id, actes[2]);
  assert.equal((await attendreEvenement("morceau", () => true, "no next", 15000, depuis)).rang, 2);
  await boitier.attendre(BLEU_PLEIN, "blue after next", { depuis: envoi, delai: 10000 });
  assert.equal((await appel("soiree_suivant", {})).erreur, "C'est le dernier morceau de la soirée.");

  // Within the first 3 s, 3.0 included: the previous playable piece.
  await invoke("aller_a", { position: 3 });
  const precedent = await invoke("soiree_precedent");
  assert.equal(precedent.id, actes[0]);
  assert.equal((await invoke("apercu")).soiree.rang, 0);
  // Past 3 s: the same piece from its start.
  assert.equal((await invoke("soiree_suivant")).id, actes[2]);
  await invoke("aller_a", { position: 3.5 });
  assert.equal((await invoke("soiree_precedent")).id, actes[2]);
  assert.ok((await position()) < 0.5, "the piece did not start again");
  assert.equal((await invoke("apercu")).soiree.rang, 2);
});

test("the preparation lights waiting pieces while renames and reorders reach the file", async () => {
  for (const [nom, hz] of [["quatre.wav", 392], ["cinq.wav", 494], ["six.wav", 587]]) poserMusique(nom, hz);
  const depuis = await nombreEvenements();
  const debut = await session.executer("return performance.now();");
  const prepa = (await invoke("creer_soiree", { nom: "Prépa" })).id;
  const vue = await invoke("soiree_ajouter", { id: prepa, musiques: ["quatre.wav", "cinq.wav", "six.wav"] });
  const ids = vue.morceaux.map((m) => m.acte);
  for (const acte of ids) assert.equal(lireActe(acte).reperes[0].nom, "Attente");

  // Changes sent while the thread works on the pieces.
  await attendreEvenement("preparation", (e) => e.soiree === prepa && e.etat === "preparation",
    "the preparation did not start", 60000, depuis);
  await invoke("modifier_soiree", { soiree: { id: prepa, nom: "Prépa renommée" } });
  await invoke("modifier_soiree", { soiree: { id: prepa, ordre: [...ids].reverse() } });
  await invoke("modifier_soiree", { soiree: { id: prepa, nom: "Prépa finale" } });

  await jusqua(async () => {
    const prets = new Set((await evenementsDe("preparation", depuis))
      .filter((e) => e.soiree === prepa && e.etat === "pret").map((e) => e.acte));
    return ids.every((a) => prets.has(a));
  }, "the pieces did not all turn pret", 240000, 500);

  const s = lireSoiree(prepa);
  assert.equal(s.nom, "Prépa finale");
  assert.deepEqual(s.morceaux.map((m) => m.acte), [...ids].reverse());
  for (const m of s.morceaux) assert.equal(m.synchro, true, JSON.stringify(m));
  for (const acte of ids) assert.notEqual(lireActe(acte).reperes[0]?.nom, "Attente", acte);

  // Progress of one piece is sent at most every 200 ms. The page may receive events late and
  // bunched together, so their times of arrival cannot show the spacing; but every one of them
  // was sent after the test began and before it arrived: a piece can have sent no more than
  // one event per 200 ms of that span, plus the first.
  const progres = (await evenements()).slice(depuis)
    .filter((e) => e.charge.quoi === "preparation" && typeof e.charge.avancement === "number");
  for (const acte of ids) {
    const temps = progres.filter((e) => e.charge.acte === acte).map((e) => e.quand);
    if (temps.length === 0) continue;
    const duree = temps[temps.length - 1] - debut;
    assert.ok(temps.length <= 1 + Math.floor(duree / 200),
      `${temps.length} progress events of ${acte} within ${Math.round(duree)} ms`);
  }
});

test("trashing the evening in play darkens the room and moves its files to the trashes", async () => {
  await invoke("soiree_jouer", { id: bal, rang: 0, lecture: true });
  const rouge = await boitier.attendre(ROUGE_PLEIN, "the evening's red", { depuis: performance.now(), delai: 10000 });
  assert.equal(await invoke("soiree_a_la_corbeille", { id: bal }), null);
  // Timed from the shell's answer, not from the runner's sending: on a loaded runner the
  // command can spend seconds on its way through the driver and the page.
  const reponse = performance.now();
  const noir = await boitier.attendre(sombre, "the dark room", { depuis: rouge.quand, delai: 10000 });
  const baisse = premiereApres(rouge, (c) => !ROUGE_PLEIN(c), "the first dimmed frame");
  const extinction = duree(baisse, noir);
  assert.ok(extinction.courte < 1400, `the room went dark over ${extinction.texte}`);
  assert.ok(noir.quand - reponse < 3000, `dark ${Math.round(noir.quand - reponse)} ms after the shell answered`);
  assert.ok(!existsSync(fichierSoiree(bal)));
  assert.ok(existsSync(path.join(donnees, "soirees", "corbeille", `${bal}.json`)));
  for (const acte of actes) {
    assert.ok(!existsSync(path.join(donnees, "actes", `${acte}.json`)), acte);
    assert.ok(existsSync(path.join(donnees, "actes", "corbeille", `${acte}.json`)), acte);
  }
  const apercu = await invoke("apercu");
  assert.equal(apercu.soiree, null);
  assert.equal((await appel("lire_soiree", { id: bal })).erreur, "Cette soirée est introuvable.");
});

test("an evening ending on \"lampes\" hands the room back to its own lights over 4 s", async () => {
  // The room's own lights: full on, settled.
  await invoke("plein_feu");
  let propres = null;
  await jusqua(async () => {
    const avant = boitier.derniere()?.canaux;
    await new Promise((r) => setTimeout(r, 1200));
    const apres = boitier.derniere()?.canaux;
    if (avant && apres && !sombre(apres) && avant.every((v, i) => v === apres[i])) propres = apres;
    return propres;
  }, "the room's lights did not settle", 20000, 0);
  const pareil = (c) => c.every((v, i) => v === propres[i]);

  const soir = (await invoke("creer_soiree", { nom: "Lampes" })).id;
  const vue = await invoke("soiree_ajouter", { id: soir, musiques: ["trois.wav"] });
  const acte = vue.morceaux[0].acte;
  await invoke("modifier_acte", { acte: { id: acte, reperes: [{ t: 0, scene: scene([0, 0, 255, 0]) }], voies: [] } });
  assert.equal(lireSoiree(soir).fin, "lampes");
  const depuis = await nombreEvenements();
  await invoke("soiree_jouer", { id: soir, rang: 0, lecture: true });
  const bleu = await boitier.attendre(BLEU_PLEIN, "the piece's blue", { depuis: performance.now(), delai: 10000 });
  await invoke("aller_a", { position: DUREE - 3 });
  await attendreEvenement("finie", (e) => e.soiree === soir, "the evening did not finish", 30000, depuis);
  await boitier.attendre(pareil, "the room's own lights again", { depuis: bleu.quand, delai: 20000 });
  const rendue = premiereApres(bleu, pareil, "the room's own lights");
  const baisse = premiereApres(bleu, (c) => !BLEU_PLEIN(c), "the end's first changed frame");
  const retour = duree(baisse, rendue);
  assert.ok(retour.longue > 3300 && retour.courte < 5500, `the room came back over ${retour.texte}`);
  await invoke("soiree_a_la_corbeille", { id: soir });
});

test("SIGTERM while both evening threads work ends with code 0 after the dark frames", async () => {
  // A long music keeps the preparation busy; an evening plays for the follower.
  poserMusique("longue.wav", 440, 600);
  poserMusique("sept.wav", 660);
  const soir = (await invoke("creer_soiree", { nom: "Fin" })).id;
  const depuis = await nombreEvenements();
  const vue = await invoke("soiree_ajouter", { id: soir, musiques: ["sept.wav", "longue.wav"] });
  await invoke("soiree_jouer", { id: soir, rang: 0, lecture: true });
  const longue = vue.morceaux[1].acte;
  await attendreEvenement("preparation", (e) => e.acte === longue && typeof e.avancement === "number",
    "the preparation of the long piece did not start", 120000, depuis);
  const allume = await boitier.attendre((c) => !sombre(c), "lights while the evening plays", { delai: 15000 });
  const octetsAvant = boitier.position;

  process.kill(programme.pid(), "SIGTERM");
  assert.equal(await programme.code(30000), 0);
  assert.doesNotMatch(programme.erreurs(), /Sanitizer|runtime error|terminate called|Abort/);
  boitier.lire();
  assert.ok(boitier.position > octetsAvant, "no frame after the signal");
  const derniere = boitier.trames.at(-1);
  assert.ok(derniere.quand >= allume.quand);
  assert.ok(sombre(derniere.canaux), `the last frame is not dark: ${JSON.stringify(derniere.canaux.slice(0, 16))}`);
});
