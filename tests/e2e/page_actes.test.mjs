// The show page and its track editor in the real window: a room of three lamps and two
// ambiances on the fake USB box, a music made with sox. An act is created and composed with the
// real pointer and keys; the act's files follow each change, undo and redo turn them back and
// forth, playing makes the box's frames follow the blocks, the queue of changes is checked with
// the page's `invoke` wrapped from WebDriver, and the act banner stops the act from the lamps
// page.
// e2e: runs alone (it times the music and the pointer against the box's frames)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, afterEach, before, test } from "node:test";

import { activer, touches } from "./clavier.mjs";
import { attendreFenetre, allerA, cliquer, cliquerBouton, fr, attendreMessage, photographier, remettrePage, remplir } from "./ecran.mjs";
import { GESTE_FRISE } from "./geste_frise.mjs";
import { commande, jusqua } from "./programme.mjs";
import { CLE_ELEMENT } from "./webdriver.mjs";
import { CHOIX_BOITIER_USB, aux, dossierDonnees, essaiAvec, fixture, ouvrirPageAvecSon } from "./salle.mjs";

const FACE = 1; // "Face jardin", three channels red, green, blue
const allume = (couleur) => ({ allumee: true, couleur, force: 100 });
const salle = (couleur) => ({ face: allume(couleur), par: allume(couleur), contre: allume(couleur) });
const AMBIANCES = [
  { id: "rouge", nom: "Tout rouge", scene: salle([255, 0, 0, 0]) },
  { id: "vert", nom: "Tout vert", scene: salle([0, 255, 0, 0]) },
];

let programme;
let boitier;
let session;
let donnees;
let id;
let pulse;

before(async () => {
  const document = { ...JSON.parse(fixture("salle-trois-lampes.json")), ambiances: AMBIANCES };
  const essai = essaiAvec({ "donnees.json": JSON.stringify(document), "boitier.json": CHOIX_BOITIER_USB });
  donnees = dossierDonnees(essai);
  mkdirSync(path.join(donnees, "musiques"), { recursive: true });
  // 30 s of clicks at 120 beats a minute over a quiet tone: something to draw and to snap to.
  const battement = path.join(essai.racine, "battement.wav");
  execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", battement, "synth", "0.02", "sine", "1500", "fade", "0", "0.02",
    "0.015", "pad", "0", "0.48"]);
  execFileSync("sox", [battement, path.join(donnees, "musiques", "Valse.wav"), "repeat", "59"]);
  // Scripts of a few hundred changes run longer than the driver's default 30 s.
  ({ pulse, programme, boitier, session } = await ouvrirPageAvecSon(essai, 300000));
  // Every command the page sends is recorded with its arguments, its start and its end.
  await session.executer(`
    window.__appels = [];
    const vrai = invoke;
    window.invoke = (nom, args) => {
      const appel = { nom, args: JSON.parse(JSON.stringify(args || {})), debut: performance.now(), fin: null };
      // The preview and the waiting-changes poll run on their own: they are not the user's.
      if (nom !== 'apercu' && nom !== 'en_attente') window.__appels.push(appel);
      const retenue = window.__retenir && window.__retenir[nom];
      const r = vrai(nom, args);
      const fini = (retenue ? r.then(async (x) => { await retenue; return x; }) : r);
      fini.then(() => { appel.fin = performance.now(); }, () => { appel.fin = performance.now(); });
      return fini;
    };`);
});

// A test that failed leaves the next one a page with no window open and no answer held back.
afterEach(() => session && remettrePage(session));

after(async () => {
  boitier?.arreter();
  await programme?.fermer();
  pulse?.processus.kill("SIGTERM");
});

const appels = (nom) => session.executer("return window.__appels.filter((a) => a.nom === arguments[0]);", [nom]);
const viderAppels = () => session.executer("window.__appels = [];");
const lireActe = () => JSON.parse(readFileSync(path.join(donnees, "actes", `${id}.json`), "utf8"));
const fichierBlocs = () => path.join(donnees, "actes", `${id}.blocs`);
const lireBlocs = () => (existsSync(fichierBlocs()) ? JSON.parse(readFileSync(fichierBlocs(), "utf8")) : null);
const etat = () => session.executer("return Frise.etat();");
const page = (corps, args = [], delai = 30000) => session.executerAsync(
  `const fin = arguments[arguments.length - 1]; (async () => { ${corps} })().then(fin, (e) => fin({ erreur: String(e) }));`, args, delai);

// The centre of an element, or a point in it at a fraction of its width, in page pixels.
function point(css, fraction = 0.5) {
  return session.executer(`const e = document.querySelector(arguments[0]); if (!e) return null;
    e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const r = e.getBoundingClientRect(); return [r.left + r.width * arguments[1], r.top + r.height / 2];`, [css, fraction]);
}

// The page's x of a music time on the tracks.
function xDuTemps(t) {
  return session.executer(`const p = document.querySelector('.frise-pistes').getBoundingClientRect(); const s = Frise.etat();
    return p.left + s.noms + arguments[0] * s.echelle - document.querySelector('.frise-pistes').scrollLeft;`, [t]);
}

// A drag with the real pointer: press, a few steps, release.
async function glisser(de, vers) {
  const f = await activer(programme);
  const aller = (x, y) => ["mousemove", "--window", f, String(Math.round(x)), String(Math.round(y)), "sleep", "0.06"];
  commande("xdotool", [...aller(...de), "mousedown", "1", "sleep", "0.05", ...aller(de[0] + 10, de[1] + 10),
    ...aller((de[0] + vers[0]) / 2, (de[1] + vers[1]) / 2), ...aller(...vers), "sleep", "0.1", "mouseup", "1"]);
}

// The window at a given size, as a user leaves it (not maximised); the window manager may
// restore the former size after the first request, so it is asked again until it holds.
async function taille(largeur, hauteur) {
  const f = await programme.fenetre();
  commande("wmctrl", ["-i", "-r", f, "-b", "remove,maximized_vert,maximized_horz"]);
  await jusqua(async () => {
    commande("xdotool", ["windowsize", f, String(largeur), String(hauteur)]);
    await new Promise((r) => setTimeout(r, 300));
    const [l, h] = await session.executer("return [innerWidth, innerHeight];");
    if (l !== largeur || h !== hauteur) throw new Error(`${l} × ${h}`);
    return true;
  }, `the window did not take ${largeur} × ${hauteur}`, 8000);
}

test("the empty page, then « Créer un acte » makes the act and opens it ready to compose", async () => {
  await taille(1280, 760);
  await allerA(session, "spectacle");
  await jusqua(async () => (await session.executer("return document.querySelector('#lecture h2')?.textContent;")) === fr("Créez votre premier acte."),
    "the empty page");
  await photographier(session, "spectacle-vide.png");
  await cliquerBouton(session, "+ Créer un acte");
  await attendreFenetre(session, "Créer un acte");
  await remplir(session, "//div[@id='fenetre']//input[@type='text']", "Valse du soir");
  // The act is composed by hand here: the synchro's box, checked at first, is unchecked.
  const caseSynchro = "//div[@id='fenetre']//label[contains(@class,'case')]/input[@type='checkbox']";
  await cliquer(session, caseSynchro, "the synchro's box");
  assert.equal(await session.executer("return document.querySelector('#fenetre label.case input').checked;"), false);
  await photographier(session, "spectacle-creation.png");
  await cliquerBouton(session, "Créer l'acte");
  await jusqua(() => session.executer("return !!document.querySelector('.frise') && !!acteChoisi;"), "the track editor did not open");
  id = await session.executer("return acteChoisi.id;");
  assert.match(id, /^perso-\d+$/);
  assert.equal(lireActe().nom, "Valse du soir");
  await attendreMessage(session, "« Valse du soir » est créé. Glissez vos ambiances et vos couleurs sur les pistes, à l'endroit de la musique où vous les voulez.");
  const invitations = await session.executer("return [...document.querySelectorAll('.invitation')].map((e) => e.textContent);");
  assert.deepEqual(invitations, [fr("Glissez ici une ambiance."), ...Array(3).fill(fr("Glissez ici une couleur."))]);
  await session.executer("document.querySelector('.spectacle').classList.contains('frise-ouverte') || (() => { throw new Error('list shown'); })();");
});

test("tiles dragged onto the tracks reach the act's files; Ctrl+Z and Ctrl+Y turn them back and forth", async () => {
  await jusqua(async () => (await etat()).echelle > 0, "the editor has no scale");
  // "Tout rouge" onto the whole room at 2 s.
  const rangee = (cle) => `.piste[data-piste="${cle}"] .piste-couloir`;
  const ySalle = (await point(rangee("salle")))[1];
  await glisser(await point('.tuile[aria-label="Tout rouge"]'), [await xDuTemps(2), ySalle]);
  const reperes = await jusqua(() => {
    const r = lireActe().reperes;
    return r.length ? r : null;
  }, "the cue mark never reached the act file");
  assert.equal(reperes[0].nom, "Tout rouge");
  assert.ok(Math.abs(reperes[0].t - 2) <= 0.1, `laid at ${reperes[0].t}`);
  // The file is written before the shell answers the page: the page shows the block once the
  // answer is in.
  const vu = await jusqua(async () => {
    const b = (await etat()).pistes[0].blocs;
    return b.length ? b : null;
  }, "the page never showed the cue mark's block");
  assert.equal(vu.length, 1);
  assert.equal(vu[0].debut, reperes[0].t);

  // "Bleu" onto the lamp "Face jardin" at 4 s.
  await session.executer("[...document.querySelectorAll('.onglet')].find((o) => o.textContent === 'Couleurs').click();");
  const yFace = (await point(rangee("face")))[1];
  await glisser(await point('.tuile[aria-label="Bleu"]'), [await xDuTemps(4), yFace]);
  const voie = await jusqua(() => lireBlocs()?.voies?.find((v) => v.lampes.join() === "face"), "the lane never reached the lanes file");
  assert.equal(voie.blocs.length, 1);
  assert.deepEqual(voie.blocs[0].reglage.couleur, [0, 0, 255, 0]);
  const face = await jusqua(async () => {
    const b = (await etat()).pistes.find((p) => p.cle === "face").blocs;
    return b.length ? b : null;
  }, "the page never showed the lamp's block");
  assert.deepEqual(face.map((b) => [b.debut, b.duree]), voie.blocs.map((b) => [b.debut, b.duree]));
  const apres = readFileSync(fichierBlocs(), "utf8");

  await session.executer("document.activeElement?.blur();");
  await touches(programme, "ctrl+z");
  await jusqua(() => (lireBlocs()?.voies ?? []).every((v) => !v.blocs.length), "Ctrl+Z did not take the block back");
  await touches(programme, "ctrl+y");
  await jusqua(() => readFileSync(fichierBlocs(), "utf8") === apres, "Ctrl+Y did not lay the block again");
});

// A drag with WebDriver's own pointer: onto the element's centre, press, steps, release at a
// point of the page.
async function glisserWebDriver(tuile, vers) {
  const element = await session.element(tuile);
  const de = await point(tuile);
  const pas = (x, y) => ({ type: "pointerMove", duration: 60, origin: "viewport", x: Math.round(x), y: Math.round(y) });
  await session.actionsSouris([{ type: "pointerMove", duration: 0, origin: { [CLE_ELEMENT]: element }, x: 0, y: 0 },
    { type: "pointerDown", button: 0 }, { type: "pause", duration: 50 }, pas(de[0] + 10, de[1] + 10),
    pas((de[0] + vers[0]) / 2, (de[1] + vers[1]) / 2), pas(...vers), { type: "pause", duration: 100 }, { type: "pointerUp", button: 0 }]);
}

async function ctrl(lettre) {
  await session.executer("document.activeElement?.blur();");
  await session.actions([{ type: "key", id: "clavier", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: lettre },
    { type: "keyUp", value: lettre }, { type: "keyUp", value: "\uE009" }] }]);
}

test("tiles dragged with WebDriver's pointer land in both files as shown; Ctrl+Z and Ctrl+Y turn both files back and forth", async () => {
  const lire = () => [readFileSync(path.join(donnees, "actes", `${id}.json`), "utf8"), readFileSync(fichierBlocs(), "utf8")];
  const [jsonAvant, blocsAvant] = lire();
  const rangee = (cle) => `.piste[data-piste="${cle}"] .piste-couloir`;
  await session.executer("[...document.querySelectorAll('.onglet')].find((o) => o.textContent === 'Ambiances').click();");
  await glisserWebDriver('.tuile[aria-label="Tout vert"]', [await xDuTemps(8), (await point(rangee("salle")))[1]]);
  const vert = await jusqua(() => lireActe().reperes.find((r) => r.nom === "Tout vert"), "the ambiance never reached the act file");
  assert.ok(Math.abs(vert.t - 8) <= 0.1, `laid at ${vert.t}`);
  await jusqua(async () => (await etat()).pistes[0].blocs.some((b) => b.debut === vert.t), "the editor shows it elsewhere");

  await session.executer("[...document.querySelectorAll('.onglet')].find((o) => o.textContent === 'Couleurs').click();");
  await glisserWebDriver('.tuile[aria-label="Vert"]', [await xDuTemps(6), (await point(rangee("par")))[1]]);
  const voie = await jusqua(() => lireBlocs()?.voies?.find((v) => v.lampes.join() === "par" && v.blocs.length),
    "the colour never reached the lanes file");
  assert.deepEqual(voie.blocs.map((b) => b.reglage.couleur), [[0, 255, 0, 0]]);
  assert.ok(Math.abs(voie.blocs[0].debut - 6) <= 0.1, `laid at ${voie.blocs[0].debut}`);
  const voulu = JSON.stringify(voie.blocs.map((b) => [b.debut, b.duree]));
  const montre = async () => JSON.stringify((await etat()).pistes.find((p) => p.cle === "par").blocs.map((b) => [b.debut, b.duree]));
  await jusqua(async () => (await montre()) === voulu, `the editor does not show the file's blocks ${voulu}`);
  const [jsonApres, blocsApres] = lire();

  // Back: the colour, then the ambiance; forth: both again; back once more to leave the act
  // as the next tests expect it.
  await ctrl("z");
  await jusqua(() => !lireBlocs().voies.some((v) => v.lampes.join() === "par" && v.blocs.length), "Ctrl+Z left the colour");
  await ctrl("z");
  await jusqua(() => !lireActe().reperes.some((r) => r.nom === "Tout vert"), "Ctrl+Z left the ambiance");
  assert.equal(lire()[0], jsonAvant);
  await ctrl("y");
  await ctrl("y");
  await jusqua(() => lire()[0] === jsonApres && lire()[1] === blocsApres, "Ctrl+Y did not lay both again");
  await ctrl("z");
  await ctrl("z");
  await jusqua(() => lire()[0] === jsonAvant, "the act did not come back");
  assert.deepEqual(lireBlocs().voies.filter((v) => v.blocs.length), JSON.parse(blocsAvant).voies.filter((v) => v.blocs.length));
});

test("playing makes the frames follow the blocks; « 1 » lays a cue mark where the music is", async () => {
  await viderAppels();
  await session.executer("document.activeElement?.blur();");
  await touches(programme, "space");
  // Face jardin: red from the whole room at 2 s, then its own blue block from 4 s.
  const rouge = await boitier.attendre((c) => aux(c, FACE, [255, 0, 0]), "the whole room's red", { delai: 10000 });
  await boitier.attendre((c) => aux(c, FACE, [0, 0, 255]), "the lamp block's blue", { depuis: rouge.quand, delai: 10000 });
  // The position the editor shows at the moment the key goes down.
  await session.executer("document.addEventListener('keydown', (e) => { if (e.key === '1') window.__montre = Frise.etat().position; }, { capture: true, once: true });");
  await touches(programme, "1");
  const montre = await jusqua(() => session.executer("return window.__montre;"), "the key never reached the page");
  const repere = await jusqua(() => lireActe().reperes.find((r) => r.nom === "Tout rouge" && r.t > 3), "« 1 » laid no cue mark");
  assert.ok(Math.abs(repere.t - montre) <= 0.2, `laid at ${repere.t}, shown ${montre}`);
  await photographier(session, "spectacle-frise-1280.png");
  await touches(programme, "space");
});

test("holding ArrowRight moves the block in one undo entry, with at most ten trials a second, one in flight", async () => {
  // Select the lamp block with a real click, then hold the key.
  const [x, y] = await point('.piste[data-piste="face"] .bloc', 0.5);
  const f = await activer(programme);
  commande("xdotool", ["mousemove", "--window", f, String(Math.round(x)), String(Math.round(y)), "click", "1"]);
  await jusqua(async () => (await etat()).selection.length === 1, "the block was not selected");
  const avant = (await etat()).pistes.find((p) => p.cle === "face").blocs[0].debut;
  const historique = await session.executer("return historique.length;");
  await viderAppels();
  // When each repeat of the key reached the page: a burst ends 400 ms after the last arrow, so
  // on a machine too loaded to deliver the repeats in time a gap that long may end one.
  await session.executer(`window.__fleches = [];
    window.addEventListener('keydown', (e) => { if (e.key === 'ArrowRight') window.__fleches.push(performance.now()); }, true);`);
  commande("xdotool", ["keydown", "Right", "sleep", "2", "keyup", "Right"]);
  await jusqua(async () => (await session.executer("return historique.length;")) >= historique + 1, "no undo entry", 5000);
  await new Promise((r) => setTimeout(r, 800));
  const fleches = await session.executer("return window.__fleches;");
  const coupures = fleches.slice(1).filter((t, i) => t - fleches[i] >= 400).length;
  const entrees = (await session.executer("return historique.length;")) - historique;
  assert.ok(entrees >= 1 && entrees <= 1 + coupures, `one undo entry only: ${entrees} for ${fleches.length} arrows with ${coupures} gaps of 400 ms`);
  const essais = await appels("essayer_acte");
  assert.ok(essais.length >= 5, `${essais.length} trials`);
  // The recorder stamps a trial a moment after the page's own clock reading that spaced it, and
  // a busy machine can hold the page between the two: a single spacing may read a few
  // milliseconds short, the whole burst's cannot.
  for (let i = 1; i < essais.length; i += 1) {
    assert.ok(essais[i].debut >= essais[i - 1].fin, "two trials in flight");
    const ecart = essais[i].debut - essais[i - 1].debut;
    assert.ok(ecart >= 90, `more than ten trials a second: ${ecart.toFixed(1)} ms between two`);
  }
  const moyen = (essais.at(-1).debut - essais[0].debut) / (essais.length - 1);
  assert.ok(moyen >= 97, `more than ten trials a second: ${moyen.toFixed(1)} ms apart on average`);
  const apres = await jusqua(() => lireBlocs().voies.find((v) => v.lampes.join() === "face").blocs[0].debut, "the lanes file");
  assert.ok(apres > avant + 0.5, `the block moved from ${avant} to ${apres}`);
});

test("the queue: two quick changes both kept, nothing sent for no change, 50 undo steps, redo emptied", async () => {
  // The first answer is held: the second change waits for it and is built on it.
  const r = await page(`
    window.__appels = [];
    window.__retenir = { modifier_acte: new Promise((ok) => { window.__lacher = ok; }) };
    const a = changerActe((x) => { x.nom = 'Un'; });
    const b = changerActe((x) => { x.nom = x.nom + ' deux'; });
    await new Promise((ok) => setTimeout(ok, 300));
    const enVol = window.__appels.filter((c) => c.nom === 'modifier_acte').length;
    delete window.__retenir; window.__lacher();
    return { enVol, a: await a, b: await b, nom: acteChoisi.nom, rien: await changerActe(() => {}) };`);
  assert.deepEqual(r, { enVol: 1, a: true, b: true, nom: "Un deux", rien: "rien" });
  await jusqua(() => lireActe().nom === "Un deux", "the name in the act file");
  const pile = await page(`
    for (let i = 1; i <= 51; i += 1) await changerActe((x) => { x.nom = 'Nom ' + i; });
    const n = historique.length; const premier = historique[0].nom;
    await annuler(); const apresAnnuler = retabli.length;
    await changerActe((x) => { x.nom = 'Nouveau'; });
    return { n, premier, apresAnnuler, retabli: retabli.length };`, [], 240000);
  assert.deepEqual(pile, { n: 50, premier: "Nom 1", apresAnnuler: 1, retabli: 0 });
  await page("await changerActe((x) => { x.nom = 'Valse du soir'; });");
});

test("what the editor sends comes back unchanged from the shell", async () => {
  // A few hundred gestures made with the editor's calculations (drops, cuts, replaces, moves,
  // stretches, removals), one change each, on the whole room and on a lamp's lane.
  const r = await page(`
    const ecarts = []; const L = longueurActe(acteChoisi, etatSpectacle);
    // The shell keeps times to the thousandth and a block's passages within its length (the
    // departure gives way to the arrival), as the editor's table of rules says; everything else
    // must come back as sent.
    const mille = (t) => Math.round(t * 1000) / 1000;
    const texte = (x) => JSON.stringify((x.reperes || []).map((m) => [m.t, m.nom, m.fondu]))
      + JSON.stringify((x.voies || []).map((v) => (v.blocs || []).map((b) => {
        const arrivee = Math.min(b.arrivee, b.duree);
        return [b.id, mille(b.debut), mille(b.duree), mille(arrivee), mille(Math.min(b.depart, Math.max(0, b.duree - arrivee)))];
      })));
    ${GESTE_FRISE}
    for (let i = 0; i < 100; i += 1) {
      let envoye = null;
      await changerActe((a) => {
        gesteFrise(a, i, L, L);
        envoye = JSON.parse(JSON.stringify({ reperes: a.reperes, voies: a.voies.filter((x) => x.blocs.length || x.muette) }));
      });
      if (envoye && texte(acteChoisi) !== texte(envoye)) ecarts.push(i + ': ' + texte(envoye) + ' / ' + texte(acteChoisi));
    }
    return ecarts.slice(0, 3);`, [], 240000);
  assert.deepEqual(r, []);
  await page("await changerActe((a) => { a.voies = (a.voies || []).filter((v) => v.lampes.join() !== 'par'); a.reperes = a.reperes.slice(0, 3); });");
});

test("the act banner on the lamps page names the playing act and its button darkens the frames", async () => {
  await page("await allerA(0); await invoke('lecture', { joue: true });");
  await allerA(session, "lampes");
  // The banner may first show the paused act, until the next snapshot tells it plays.
  const bandeau = () => session.executer(
    "const b = document.getElementById('bandeau-acte'); return b.hidden ? null : document.getElementById('bandeau-texte').textContent;");
  await jusqua(async () => (await bandeau()) === fr("Valse du soir joue : les lampes suivent la musique."),
    "the banner does not say the act plays");
  const envoi = performance.now();
  await cliquerBouton(session, "Arrêter l'acte");
  await boitier.attendre((c) => aux(c, FACE, [0, 0, 0]), "the dark room", { depuis: envoi });
  await allerA(session, "spectacle");
});

test("play on a finished act opens it again first", async () => {
  await page("await allerA(29.5); await invoke('lecture', { joue: true });");
  await jusqua(() => session.executer("return !!(etatSpectacle && etatSpectacle.finie);"), "the act never finished", 10000);
  await viderAppels();
  await page("await basculerLecture();");
  const noms = (await session.executer("return window.__appels.map((a) => a.nom);")).filter((n) => n === "ouvrir_acte" || n === "lecture");
  assert.deepEqual(noms, ["ouvrir_acte", "lecture"]);
  await page("await arreter();");
});

test("lanes of a newer format: lamp tracks take no block and say why, the file stays, the whole room still edits", async () => {
  const actes = path.join(donnees, "actes");
  writeFileSync(path.join(actes, "futur.json"), JSON.stringify({
    id: "futur", nom: "Futur", musique: "Valse.wav", chansons: [], fin: 0, duree: 30, reperes: [], aLaMain: true,
  }, null, 2));
  const blocs = JSON.stringify({
    format: 2,
    voies: [{ id: "v-face", nom: "Face jardin", lampes: ["face"], muette: false,
      blocs: [{ id: "b1", debut: 1, duree: 2, nom: "", reglage: allume([0, 0, 255, 0]), arrivee: 0, depart: 0, boutons: [] }] }],
  }, null, 2);
  writeFileSync(path.join(actes, "futur.blocs"), blocs);
  await page("await chargerActes(); await preparer('futur'); if (!composition) await basculerComposition();");
  await jusqua(async () => (await etat()).pistes.length === 4, "the editor of the newer act");
  const pistes = (await etat()).pistes;
  assert.deepEqual(pistes.map((p) => p.modifiable), [true, false, false, false]);
  const texteFace = await session.executer(`return document.querySelector('.piste[data-piste="face"]').title;`);
  assert.ok(texteFace.length > 0, "the lamp track says why it does not edit");
  await session.executer("[...document.querySelectorAll('.onglet')].find((o) => o.textContent === 'Couleurs').click();");
  await viderAppels();
  await glisser(await point('.tuile[aria-label="Bleu"]'), [await xDuTemps(6), (await point('.piste[data-piste="par"] .piste-couloir'))[1]]);
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(await appels("modifier_acte"), [], "nothing sent for a frozen lamp track");
  await session.executer("[...document.querySelectorAll('.onglet')].find((o) => o.textContent === 'Ambiances').click();");
  await glisser(await point('.tuile[aria-label="Tout vert"]'), [await xDuTemps(5), (await point('.piste[data-piste="salle"] .piste-couloir'))[1]]);
  await jusqua(() => JSON.parse(readFileSync(path.join(actes, "futur.json"), "utf8")).reperes.length > 0, "the whole room did not edit");
  const envoye = (await appels("modifier_acte")).at(-1).args.acte;
  assert.ok(!("voies" in envoye), "no lanes sent while they are frozen");
  assert.equal(readFileSync(path.join(actes, "futur.blocs"), "utf8"), blocs);
  await page(`await preparer(arguments[0]);`, [id]);
});

test("a click on a colour tile with no block chosen says so and sends nothing, not even the act's lighting", async () => {
  await page("await arreter(); if (!composition) await basculerComposition();");
  await jusqua(() => session.executer("return !!document.querySelector('.frise') && !!etatSpectacle && !etatSpectacle.feltanes;"),
    "the editor of an act that does not hold the lamps");
  // The act is lit at most once every 1.5 s: past that, a click that lit it would send it.
  await new Promise((r) => setTimeout(r, 1600));
  await session.executer("[...document.querySelectorAll('.onglet')].find((o) => o.textContent === 'Couleurs').click();");
  await viderAppels();
  const [x, y] = await point('.tuile[aria-label="Bleu"]');
  const f = await activer(programme);
  commande("xdotool", ["mousemove", "--window", f, String(Math.round(x)), String(Math.round(y)), "click", "1"]);
  await attendreMessage(session, "Glissez cette tuile sur une piste, à l'endroit de la musique où vous la voulez.");
  const noms = (await session.executer("return window.__appels.map((a) => a.nom);")).filter((n) => n !== "enregistrer");
  assert.deepEqual(noms, []);
});

test("an arrow burst held against a neighbour ends 400 ms after the last arrow; a burst of refused steps keeps nothing", async () => {
  const voiesAvant = await session.executer("return JSON.parse(JSON.stringify(acteChoisi.voies || []));");
  // Two blocks of "Face jardin" 0.3 s apart: three steps of 0.1 s, then the second stops the first.
  await page(`await changerActe((a) => {
    const b = (id, debut) => ({ id, debut, duree: 2, nom: '', reglage: { ...DEFAUT_REGLAGE, allumee: true }, arrivee: 0, depart: 0, boutons: [] });
    a.voies = (a.voies || []).filter((v) => v.lampes.join() !== 'face')
      .concat([{ id: 'v-face', nom: 'Face jardin', lampes: ['face'], muette: false, blocs: [b('b-un', 10), b('b-deux', 12.3)] }]);
  }); document.querySelector('.frise-pistes').scrollLeft = 0;`);
  const un = '.piste[data-piste="face"] .bloc[data-cle="b-un"]';
  await jusqua(() => session.executer("return !!document.querySelector(arguments[0]);", [un]), "the two blocks are not drawn");
  const [x, y] = await point(un, 0.5);
  const f = await activer(programme);
  commande("xdotool", ["mousemove", "--window", f, String(Math.round(x)), String(Math.round(y)), "click", "1"]);
  await jusqua(async () => (await etat()).selection.join() === "b-un", "the block was not chosen");
  const avant = await session.executer("return historique.length;");
  const fleches = `const fleche = (key) => document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    window.__rejets = window.__rejets || [];
    if (!window.__ecouteRejets) { window.__ecouteRejets = true; addEventListener('unhandledrejection', (e) => window.__rejets.push(String(e.reason))); }`;
  // Ten arrows 100 ms apart: the steps after the third are refused, and the burst goes on.
  const r = await page(`${fleches}
    const quand = [];
    for (let i = 0; i < 10; i += 1) { fleche('ArrowRight'); quand.push(performance.now()); await new Promise((ok) => setTimeout(ok, 100)); }
    return { entrees: historique.length - arguments[0], coupures: quand.slice(1).filter((t, i) => t - quand[i] >= 400).length };`, [avant]);
  assert.ok(r.entrees <= r.coupures, `kept while the arrows went on: ${JSON.stringify(r)}`);
  await jusqua(async () => (await session.executer("return historique.length;")) === avant + 1, "the burst was not kept", 5000);
  await jusqua(() => lireBlocs().voies.find((v) => v.lampes.join() === "face").blocs[0].debut === 10.3, "the block did not stop at its neighbour");

  // Against the neighbour from the first step: nothing to keep when another key comes.
  await viderAppels();
  const rejets = await page(`${fleches}
    fleche('ArrowRight'); fleche('Escape');
    await new Promise((ok) => setTimeout(ok, 600)); await fileActe.vide();
    return window.__rejets;`);
  assert.deepEqual(rejets, []);
  assert.equal(await session.executer("return historique.length;"), avant + 1);
  assert.deepEqual(await appels("modifier_acte"), []);
  await page("await changerActe((a) => { a.voies = arguments[0]; });", [voiesAvant]);
});

test("a held block's tooltip gives its start→end · length; Escape puts it back and sends nothing", async () => {
  const voiesAvant = await session.executer("return JSON.parse(JSON.stringify(acteChoisi.voies || []));");
  await page(`await changerActe((a) => {
    a.voies = (a.voies || []).filter((v) => v.lampes.join() !== 'face').concat([{ id: 'v-face', nom: 'Face jardin', lampes: ['face'], muette: false,
      blocs: [{ id: 'b-bulle', debut: 10, duree: 2.5, nom: '', reglage: { ...DEFAUT_REGLAGE, allumee: true }, arrivee: 0, depart: 0, boutons: [] }] }]);
  }); document.querySelector('.frise-pistes').scrollLeft = 0;`);
  const css = '.piste[data-piste="face"] .bloc[data-cle="b-bulle"]';
  await jusqua(() => session.executer("return !!document.querySelector(arguments[0]);", [css]), "the block is not drawn");
  const [x, y] = await point(css, 0.5);
  const f = await activer(programme);
  await viderAppels();
  commande("xdotool", ["mousemove", "--window", f, String(Math.round(x)), String(Math.round(y)), "mousedown", "1", "sleep", "0.05",
    "mousemove", "--window", f, String(Math.round(x + 20)), String(Math.round(y)), "sleep", "0.05",
    "mousemove", "--window", f, String(Math.round(x + 40)), String(Math.round(y))]);
  try {
    const bulle = await jusqua(() => session.executer("const b = document.querySelector('.frise-bulle'); return b && !b.hidden ? b.textContent : null;"),
      "no tooltip while the block is held");
    assert.match(bulle, /^\d+:\d\d,\d→\d+:\d\d,\d · 2,5 s$/);
    await touches(programme, "Escape");
    await jusqua(() => session.executer("return document.querySelector('.frise-bulle').hidden;"), "Escape did not end the gesture");
  } finally {
    commande("xdotool", ["mouseup", "1"]);
  }
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(await appels("modifier_acte"), []);
  assert.deepEqual((await etat()).pistes.find((p) => p.cle === "face").blocs.map((b) => [b.debut, b.duree]), [[10, 2.5]]);
  await page("await changerActe((a) => { a.voies = arguments[0]; });", [voiesAvant]);
});

test("screenshots of the list, the play panel and the editor with its block panel", async () => {
  await page("if (composition) await basculerComposition();");
  await photographier(session, "spectacle-lecture.png");
  await page("if (!composition) await basculerComposition();");
  const [x, y] = await point('.piste[data-piste="face"] .bloc', 0.5);
  const f = await activer(programme);
  commande("xdotool", ["mousemove", "--window", f, String(Math.round(x)), String(Math.round(y)), "click", "1"]);
  await photographier(session, "spectacle-bloc-1280.png");
  await taille(1024, 620);
  commande("xdotool", ["mousemove", "--window", f, "10", "10"]);
  await photographier(session, "spectacle-bloc-1024.png");
});
