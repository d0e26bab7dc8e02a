// The show page and its track editor in the real window, on a room of fourteen lamps (more
// tracks than the window shows) and an act whose file tells a length its music does not have:
// the act's button shows the length played, "Pause" carries the pause drawing, the editor's
// toolbar fits the common laptop widths, a drag scrolls the tracks near each of their edges,
// every composing gesture of the block panel and the keyboard makes the lamps follow the act
// before its change goes out, and a move not yet kept when the program is closed is kept.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { touches } from "./clavier.mjs";
import {
  FENETRE, allerA, attendreFenetre, cliquer, cliquerBouton, fr, ouvrirEcran, photographier, tailleFenetre, trouver, xBouton,
} from "./ecran.mjs";
import { commande, jusqua } from "./programme.mjs";
import { demarrerPulsePret, dossierDonnees, essaiAvec } from "./salle.mjs";

const LAMPES = Array.from({ length: 14 }, (_, i) => ({
  id: `l${i + 1}`, nom: `Lampe ${i + 1}`, profil: "rgb3", modele: "rgb3", adresse: 1 + 3 * i,
}));
const allumee = (couleur) => ({ allumee: true, couleur, force: 100 });
const salle = (couleur) => Object.fromEntries(LAMPES.map((l) => [l.id, allumee(couleur)]));
const AMBIANCES = [
  { id: "rouge", nom: "Tout rouge", scene: salle([255, 0, 0, 0]) },
  { id: "vert", nom: "Tout vert", scene: salle([0, 255, 0, 0]) },
];
// The act's file says 100 s; its music lasts 20 s.
const ACTE = { id: "valse", nom: "Valse", musique: "Valse.wav", chansons: [], fin: 0, duree: 100, reperes: [], aLaMain: true };

let programme;
let session;
let pulse;

before(async () => {
  const document = { version: 2, lampes: LAMPES, scene: {}, ambiances: AMBIANCES, general: 100 };
  const essai = essaiAvec({ "donnees.json": JSON.stringify(document) });
  const donnees = dossierDonnees(essai);
  for (const dossier of ["musiques", "actes"]) mkdirSync(path.join(donnees, dossier), { recursive: true });
  execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", path.join(donnees, "musiques", "Valse.wav"),
    "synth", "20", "sine", "440", "vol", "0.2"]);
  writeFileSync(path.join(donnees, "actes", "valse.json"), JSON.stringify(ACTE, null, 2));
  pulse = await demarrerPulsePret(essai.racine);
  programme = await ouvrirEcran({ PULSE_SERVER: pulse.serveur }, { essai });
  session = programme.session;
  // Every command the page sends, in order.
  await session.executer(`window.__appels = [];
    const vrai = invoke;
    window.invoke = (nom, args) => { if (nom !== 'apercu') window.__appels.push(nom); return vrai(nom, args); };`);
  await tailleFenetre(programme, 1280, 760);
});

after(async () => {
  await programme?.fermer();
  pulse?.processus.kill("SIGTERM");
});

// A script run in the page; a loaded test machine may take a while.
const page = (corps, args = []) => session.executerAsync(
  `const fin = arguments[arguments.length - 1]; (async () => { ${corps} })().then(fin, (e) => fin({ erreur: String(e) }));`, args, 60000);

// A real click of the pointer at the centre of the first element of `css`.
async function cliquerAuCentre(css) {
  const [x, y] = await session.executer(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`, [css]);
  const f = await programme.fenetre();
  commande("wmctrl", ["-i", "-a", f]);
  commande("xdotool", ["mousemove", "--window", f, String(x), String(y), "click", "1"]);
}

// The drawing of the play button's icon, as the list of its paths.
const iconeLecture = (css) => session.executer(`const b = document.querySelector(arguments[0]);
  return { mot: b.querySelector('.libelle').textContent, dessin: [...b.querySelectorAll('svg.icone path')].map((p) => p.getAttribute('d')) };`, [css]);

test("the chosen act's button shows its music's length as played, the others' as stored", async () => {
  await allerA(session, "spectacle");
  const duree = () => session.executer("const d = document.querySelector('#liste-actes .acte .acte-duree'); return d && d.textContent;");
  await jusqua(async () => (await duree()) === "1:40", "the list does not show the stored length");
  await cliquer(session, "//div[@id='liste-actes']//button[contains(@class,'acte')]", "the act's button");
  await jusqua(() => session.executer("return !!etatSpectacle && etatSpectacle.duree > 19;"), "no play state for the act", 20000);
  await jusqua(async () => (await duree()) === "0:20", "the chosen act's button keeps the stored length");
});

test("« Pause » carries the pause drawing on the play view and in the track editor", async () => {
  const dessins = await session.executer("return { lecture: ICONES.lecture, pause: ICONES.pause };");
  for (const composer of [false, true]) {
    await page(`if (composition !== arguments[0]) await basculerComposition(); await allerA(0);`, [composer]);
    const css = composer ? ".frise-outils .bouton-lecture" : ".commandes-lecture .bouton-lecture";
    await jusqua(() => session.executer("return !!document.querySelector(arguments[0]);", [css]), `no play button (${css})`);
    assert.deepEqual(await iconeLecture(css), { mot: "Lecture", dessin: dessins.lecture });
    await page("await basculerLecture();");
    await jusqua(async () => (await iconeLecture(css)).mot === "Pause", `the music did not play (${css})`, 20000);
    assert.deepEqual(await iconeLecture(css), { mot: "Pause", dessin: dessins.pause }, css);
    await page("await basculerLecture();");
    await jusqua(async () => (await iconeLecture(css)).mot === "Lecture", `the music did not pause (${css})`, 20000);
    assert.deepEqual(await iconeLecture(css), { mot: "Lecture", dessin: dessins.lecture }, css);
  }
  await page("await arreter();");
});

test("the editor's title row and toolbar fit at 1280 × 760 and 1366 × 768, « Volume » whole", async () => {
  await page("if (!composition) await basculerComposition();");
  for (const [largeur, hauteur] of [[1280, 760], [1366, 768]]) {
    await tailleFenetre(programme, largeur, hauteur);
    const mesure = await page(`await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      return ['.frise-titre', '.frise-outils'].map((css) => {
        const rangee = document.querySelector(css);
        const r = rangee.getBoundingClientRect();
        const dehors = [...rangee.children].filter((x) => x.getClientRects().length)
          .filter((x) => { const b = x.getBoundingClientRect(); return b.left < r.left - 0.5 || b.right > r.right + 0.5; })
          .map((x) => x.textContent || x.className);
        return { css, dehors, deborde: rangee.scrollWidth - rangee.clientWidth };
      }).concat([{ volume: document.querySelector('.frise-outils .volume').getBoundingClientRect().width }]);`);
    for (const rangee of mesure.slice(0, 2)) assert.deepEqual(rangee, { css: rangee.css, dehors: [], deborde: 0 }, `${largeur} × ${hauteur}`);
    assert.ok(mesure[2].volume >= 120, `the volume is ${mesure[2].volume} px wide at ${largeur} × ${hauteur}`);
    await photographier(session, `spectacle-outils-${largeur}.png`);
  }
  await tailleFenetre(programme, 1280, 760);
});

test("a drag scrolls the tracks by itself near their bottom and top edges", async () => {
  await page("if (!composition) await basculerComposition();");
  const vue = () => session.executer(`const p = document.querySelector('.frise-pistes'); const r = p.getBoundingClientRect();
    const regle = document.querySelector('.frise-regle').getBoundingClientRect();
    return { haut: regle.bottom, bas: r.top + p.clientHeight, x: r.left + Frise.etat().noms + 200, dessus: p.scrollTop, max: p.scrollHeight - p.clientHeight };`);
  await jusqua(async () => (await session.executer("return Frise.etat().echelle;")) > 0, "the editor has no scale");
  const v = await vue();
  assert.ok(v.max > 100, `the tracks do not scroll down: ${JSON.stringify(v)}`);
  const f = await programme.fenetre();
  commande("wmctrl", ["-i", "-a", f]);
  const aller = (y) => ["mousemove", "--window", f, String(Math.round(v.x)), String(Math.round(y))];
  // A selection frame from the middle of the tracks, held 10 px above their bottom edge.
  const milieu = (v.haut + v.bas) / 2;
  commande("xdotool", [...aller(milieu), "mousedown", "1", "sleep", "0.05", ...aller(milieu + 20), "sleep", "0.05", ...aller(v.bas - 10)]);
  try {
    const bas = await jusqua(async () => {
      const x = await vue();
      return x.dessus >= x.max ? x : null;
    }, "the tracks did not scroll down to their end", 10000);
    assert.equal(bas.dessus, bas.max);
    commande("xdotool", [...aller(v.haut + 10)]);
    await jusqua(async () => (await vue()).dessus === 0, "the tracks did not scroll back up to their start", 10000);
  } finally {
    commande("xdotool", ["mouseup", "1"]);
  }
});

// A block chosen (a press on a block lights the act), then the act stopped, so that it no
// longer holds the lamps: the gesture sends `suivre_acte` before its change (`modifier_acte`).
async function gesteAllume(quoi, choisir, geste) {
  await choisir();
  await page("await arreter();");
  await jusqua(() => session.executer("return !!etatSpectacle && !etatSpectacle.feltanes;"), "the act still holds the lamps", 10000);
  // The act is lit at most once every 1.5 s.
  await new Promise((r) => setTimeout(r, 1600));
  await session.executer("window.__appels = [];");
  await geste();
  const appels = await jusqua(async () => {
    const a = await session.executer("return window.__appels;");
    return a.includes("modifier_acte") ? a : null;
  }, `${quoi}: no change sent`);
  const i = appels.indexOf("suivre_acte");
  assert.ok(i >= 0 && i < appels.indexOf("modifier_acte"), `${quoi}: the lamps do not follow the act first: ${appels.join(", ")}`);
  await jusqua(() => session.executer("return !!etatSpectacle && etatSpectacle.feltanes;"), `${quoi}: the lamps do not follow the act`, 10000);
}

test("every composing gesture makes the lamps follow the act before its change", async () => {
  await page(`if (!composition) await basculerComposition();
    await changerActe((a) => {
      a.reperes = [{ t: 2, nom: 'Tout rouge', scene: arguments[0], fondu: 0.5 }, { t: 6, nom: 'Noir', scene: {}, fondu: 0.5 }];
      a.voies = [{ id: 'v-l1', nom: 'Lampe 1', lampes: ['l1'], muette: false,
        blocs: [{ id: 'b-un', debut: 2, duree: 2, nom: '', reglage: { ...DEFAUT_REGLAGE, allumee: true }, arrivee: 0.5, depart: 0.5, boutons: [] }] }];
    });
    document.querySelector('.frise-pistes').scrollTop = 0; document.querySelector('.frise-pistes').scrollLeft = 0;`, [AMBIANCES[0].scene]);
  const blocLampe = '.piste[data-piste="l1"] .bloc[data-cle="b-un"]';
  const blocSalle = '.piste[data-piste="salle"] .bloc';
  await jusqua(() => session.executer("return !!document.querySelector(arguments[0]) && !!document.querySelector(arguments[1]);",
    [blocLampe, blocSalle]), "the blocks are not drawn");
  const choisir = async (css) => {
    await cliquerAuCentre(css);
    await jusqua(async () => (await session.executer("return Frise.etat().selection.length;")) === 1, `${css} was not chosen`);
  };
  const panneau = "//aside[contains(@class,'frise-panneau')]";
  const cas = [
    ["the switch « Éteinte »", blocLampe, () => cliquerBouton(session, "Éteinte", panneau)],
    ["a passage choice", blocSalle, () => cliquer(session, `${panneau}//div[@aria-label='Arrivée']${xBouton("Doux")}`, "the arrival « Doux »")],
    ["« Remplacer par »", blocSalle, () => cliquerBouton(session, "Tout vert", `${panneau}//div[contains(@class,'remplacer-par')]`)],
    ["the Delete key", blocLampe, async () => {
      await session.executer("document.activeElement?.blur();");
      await touches(programme, "Delete");
    }],
  ];
  for (const [quoi, bloc, geste] of cas) await gesteAllume(quoi, () => choisir(bloc), geste);
  assert.equal(await session.executer("return document.querySelector(arguments[0]);", [blocLampe]), null, "Delete left the block");
  assert.equal(await session.executer("return acteChoisi.reperes[0].nom;"), fr("Tout vert"));
});

// Every block drawn is one of the act's, once, at its start and as wide as its length (at least
// 6 px) at the editor's scale, named with its label and times, and marked as chosen or not; the background
// is as wide as the name column and the act at that scale, and the paused playhead sits at the
// music's position. Gives what differs.
const ecartsDuDessin = () => page(`await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  const s = Frise.etat(); const ecarts = [];
  const proche = (a, b, marge = 0.05) => Math.abs(a - b) <= marge;
  const attendus = new Map();
  for (const p of s.pistes) for (const b of p.blocs) attendus.set(p.cle + '/' + b.cle, b);
  const vus = new Set();
  for (const x of document.querySelectorAll('.frise .bloc')) {
    const cle = x.closest('.piste').getAttribute('data-piste') + '/' + x.getAttribute('data-cle');
    const b = attendus.get(cle);
    if (!b || vus.has(cle)) { ecarts.push('a block drawn twice or not in the act: ' + cle); continue; }
    vus.add(cle);
    const r = x.getBoundingClientRect(); const c = x.parentNode.getBoundingClientRect();
    if (!proche(r.left - c.left, b.debut * s.echelle) || !proche(r.width, Math.max(6, b.duree * s.echelle))) {
      ecarts.push(cle + ' at ' + (r.left - c.left) + ' px, ' + r.width + ' px wide, for ' + b.debut + ' s, ' + b.duree + ' s at ' + s.echelle + ' px/s');
    }
    const nom = 'Bloc ' + x.querySelector('.bloc-nom').textContent + ', piste ';
    const fin = ', de ' + minutesFines(b.debut) + ' à ' + minutesFines(b.debut + b.duree);
    if (!x.getAttribute('aria-label').startsWith(nom) || !x.getAttribute('aria-label').endsWith(fin)) ecarts.push(cle + ' named ' + x.getAttribute('aria-label'));
    if (x.classList.contains('choisi') !== s.selection.includes(x.getAttribute('data-cle'))) ecarts.push(cle + ' chosen wrongly');
  }
  const fond = document.querySelector('.frise-fond').getBoundingClientRect();
  const L = longueurActe(acteChoisi, etatSpectacle);
  if (!proche(fond.width, s.noms + L * s.echelle, 1)) ecarts.push('background ' + fond.width + ' px wide for ' + L + ' s');
  for (const css of ['.tete-lecture', '.tete-regle']) {
    const x = document.querySelector(css).getBoundingClientRect().left - fond.left;
    if (!proche(x, s.noms + s.position * s.echelle)) ecarts.push(css + ' at ' + x + ' px for ' + s.position + ' s');
  }
  return { ecarts, dessines: vus.size, blocs: attendus.size };`);

test("after each change, zoom and resize, the blocks, the background and the playhead are drawn where the act and the scale put them", async () => {
  await page("if (!composition) await basculerComposition(); await arreter();");
  await jusqua(async () => (await session.executer("return Frise.etat().echelle;")) > 0, "the editor has no scale");
  const bloc = (id, debut, duree, nom = "") => ({ id, debut, duree, nom, reglage: { allumee: true, couleur: [0, 0, 255, 0], force: 100 }, arrivee: 0.5, depart: 0.5, boutons: [] });
  const voies = (l1, l2) => [
    { id: "v-l1", nom: "Lampe 1", lampes: ["l1"], muette: false, blocs: l1 },
    { id: "v-l2", nom: "Lampe 2", lampes: ["l2"], muette: false, blocs: l2 },
  ];
  const changer = (v, reperes) => `await changerActe((a) => { a.voies = ${JSON.stringify(v)}; a.reperes = ${JSON.stringify(reperes)}; });`;
  const rouge = AMBIANCES[0].scene;
  const etapes = [
    ["blocks laid", changer(voies([bloc("a", 1, 2), bloc("b", 4, 3.5)], [bloc("c", 2, 0.05)]),
      [{ t: 1, nom: "Tout rouge", scene: rouge, fondu: 0.5 }, { t: 7, nom: "Noir", scene: {}, fondu: 0.5 }])],
    ["a block moved and one stretched", changer(voies([bloc("a", 1.5, 2), bloc("b", 4, 5.25)], [bloc("c", 2, 0.05)]),
      [{ t: 1, nom: "Tout rouge", scene: rouge, fondu: 0.5 }, { t: 7, nom: "Noir", scene: {}, fondu: 0.5 }])],
    ["a block named, one removed, a cue mark moved", changer(voies([bloc("a", 1.5, 2, "Bleu vif")], [bloc("c", 2, 0.05)]),
      [{ t: 3, nom: "Tout rouge", scene: rouge, fondu: 0.5 }, { t: 7, nom: "Noir", scene: {}, fondu: 0.5 }])],
    ["a block chosen with the pointer", async () => {
      await cliquerAuCentre('.piste[data-piste="l1"] .bloc');
      await jusqua(async () => (await session.executer("return Frise.etat().selection.length;")) === 1, "the block was not chosen");
    }],
    ["the chosen block moved", changer(voies([bloc("a", 0.5, 2, "Bleu vif")], [bloc("c", 2, 0.05)]),
      [{ t: 3, nom: "Tout rouge", scene: rouge, fondu: 0.5 }, { t: 7, nom: "Noir", scene: {}, fondu: 0.5 }])],
    ["zoomed in", "document.querySelector('.frise-outils [title=\"Voir de plus près\"]').click();"],
    ["the music at 5 s", "await allerA(5); await new Promise((ok) => setTimeout(ok, 500));"],
    ["zoomed out", "document.querySelector('.frise-outils [title=\"Voir de plus loin\"]').click();"],
    ["the whole music shown", "document.querySelector('.frise-outils [title=\"Toute la musique d’un coup d’œil\"]').click();"],
  ];
  for (const [quoi, geste] of etapes) {
    if (typeof geste === "function") await geste();
    else await page(geste);
    const r = await ecartsDuDessin();
    assert.deepEqual(r.ecarts, [], quoi);
    assert.ok(r.dessines > 0, `${quoi}: no block drawn`);
  }
  // The name column narrows with the window, and everything placed from it follows.
  await tailleFenetre(programme, 1100, 760);
  await jusqua(async () => (await session.executer("return Frise.etat().noms;")) === 140, "the name column did not narrow");
  const etroit = await ecartsDuDessin();
  await tailleFenetre(programme, 1280, 760);
  assert.deepEqual(etroit.ecarts, [], "at 1100 px");
  assert.equal(etroit.dessines, etroit.blocs, "the whole music is shown: every block is drawn");
});

test("a block moved with the arrows and not yet kept when «Fermer et éteindre» ends the program is in the act's file", async () => {
  await page("if (!composition) await basculerComposition(); await arreter();");
  const bloc = '.piste[data-piste="l1"] .bloc';
  await cliquerAuCentre(bloc);
  await jusqua(async () => (await session.executer("return Frise.etat().selection.length;")) === 1, "the block was not chosen");
  // The act's lanes are in a file of their own beside it.
  const fichier = path.join(dossierDonnees(programme), "actes", "valse.blocs");
  const debut = () => JSON.parse(readFileSync(fichier, "utf8")).voies.find((v) => v.id === "v-l1").blocs[0].debut;
  const avant = debut();
  commande("wmctrl", ["-i", "-c", await programme.fenetre()]);
  await attendreFenetre(session, "Fermer Orvanel ?");
  // An arrow's move as the editor takes it (the arrow key calls it): kept 400 ms after the last one.
  await session.executer("FriseCommun.decaler(0.5); return true;");
  const fermer = await trouver(session, xBouton("Fermer et éteindre", FENETRE));
  await session.cliquer(fermer).catch(() => {});
  assert.equal(await programme.code(), 0);
  assert.equal(debut(), avant + 0.5);
});
