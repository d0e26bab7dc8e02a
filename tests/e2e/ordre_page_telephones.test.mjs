// The user's change in the page and a phone's change of the same kind cross, with the real
// program, real clicks and a paired phone on loopback: the master slider pressed and a phone's
// master level, an ambiance clicked in the dock and a phone's ambiance, sent a few milliseconds
// apart, one way or the other, try after try. However they cross, the lamps (the frames at the
// box), the page (its slider or the ambiance it marks, and its document), "donnees.json" once
// the page has saved, and the phones' "/etat" end on the same one. The page's thread is kept
// busy a moment before and after it handles each press, as on a loaded machine, which widens the
// moments where the two cross. Then the master slider moved and the page's process killed before
// its delayed save: the page comes back with the level the lamps show, which "/etat" and the
// file hold too.
import assert from "node:assert/strict";
import { closeSync, openSync, readSync } from "node:fs";
import { after, before, test } from "node:test";
import { setTimeout as attendre } from "node:timers/promises";

import { allerA, attendreEcran, lireDonnees, trouver } from "./ecran.mjs";
import { jusqua, nouveauProcessusWeb, pageRevenue, tuerProcessusWeb } from "./programme.mjs";
import { CHOIX_BOITIER_USB, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";
import { appairer, attendreServeur, telephoneVite } from "./telephone.mjs";
import { Session } from "./webdriver.mjs";

// Three ambiances lighting both lamps at full strength, each in one primary colour: the yard's
// lamp (channels 1 to 3) tells which one the lamps show, and at which master level.
const AMBIANCES = [["amb-rouge", "Rouge", [255, 0, 0, 0]], ["amb-vert", "Vert", [0, 255, 0, 0]],
  ["amb-bleu", "Bleu", [0, 0, 255, 0]]].map(([id, nom, couleur]) => ({
  id, nom, couleur, scene: { jardin: { allumee: true, couleur, force: 100 }, cour: { allumee: true, couleur, force: 100 } },
}));
const [ROUGE, VERT, BLEU] = AMBIANCES;

// The page's thread kept busy this long before it handles a press and after it has sent its
// command, as a loaded machine would.
const OCCUPE_MS = 30;
const TENTATIVES = 16;

let essai;
let programme;
let boitier;
let session;
let jeton;

// Records what the user's press made the page send (`__essai.utilisateur`: the slider's value,
// or the ambiance launched), keeps the page's thread busy around each press (the master slider
// moves on the button's press, an ambiance is launched by the click), and sends the test's
// milestones, which the program writes at once on its error output: "essai-pression" as a
// press reaches the page, before the page handles it, "essai-curseur:<value>" once the page has
// sent the slider's move.
const CHARGER_PAGE = `
  if (window.__essai) return true;
  window.__essai = { utilisateur: null };
  const occuper = () => { const fin = performance.now() + ${OCCUPE_MS}; while (performance.now() < fin); };
  const noter = (nom) => window.webkit.messageHandlers.jalon.postMessage(nom + ' ' + (performance.timeOrigin + performance.now()));
  const curseur = document.getElementById('general');
  const ambiance = (e) => e.target instanceof Element && e.target.closest('.lancer-ambiance');
  document.addEventListener('mousedown', (e) => {
    if (e.target !== curseur) return;
    noter('essai-pression');
    occuper();
  }, true);
  curseur.addEventListener('input', () => {
    __essai.utilisateur = Number(curseur.value);
    noter('essai-curseur:' + curseur.value);
    occuper();
  });
  document.addEventListener('click', (e) => {
    if (!ambiance(e)) return;
    noter('essai-pression');
    occuper();
  }, true);
  document.addEventListener('click', (e) => {
    if (!ambiance(e)) return;
    __essai.utilisateur = enCours;
    occuper();
  });
  return true;`;

// The test's milestones read so far.
const jalonsLus = { position: 0, reste: "", pressions: 0, curseurs: [] };
function jalonsDeLEssai() {
  const fd = openSync(`${programme.etat}.erreurs`, "r");
  try {
    const morceau = Buffer.alloc(1 << 16);
    for (let n; (n = readSync(fd, morceau, 0, morceau.length, jalonsLus.position)) > 0;) {
      jalonsLus.position += n;
      const lignes = (jalonsLus.reste + morceau.subarray(0, n).toString("latin1")).split("\n");
      jalonsLus.reste = lignes.pop();
      for (const l of lignes) {
        if (l.startsWith("jalon essai-pression ")) jalonsLus.pressions += 1;
        const curseur = /^jalon essai-curseur:(\d+) /.exec(l);
        if (curseur) jalonsLus.curseurs.push(Number(curseur[1]));
      }
    }
  } finally {
    closeSync(fd);
  }
  return jalonsLus;
}

before(async () => {
  const document = {
    ...JSON.parse(fixture("salle-deux-lampes.json")),
    ambiances: AMBIANCES.map(({ id, nom, scene }) => ({ id, nom, scene })),
    fondu: 0,
  };
  essai = essaiAvec({ "donnees.json": JSON.stringify(document), "boitier.json": CHOIX_BOITIER_USB });
  essai.env.ORVANEL_JALONS = "1";
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await attendreEcran(session);
  await attendreServeur();
  ({ jeton } = await appairer(session, "Salle"));
  await allerA(session, "lampes");
  await session.executer(CHARGER_PAGE);
  // The room lit by the red ambiance, clicked as the user does.
  await pointerSur(`//div[@id='ambiances']//button[contains(@class,'lancer-ambiance')][.//span[.='${ROUGE.nom}']]`);
  await presser();
  await boitier.attendre((c) => c[0] === 255 && c[1] === 0 && c[2] === 0, "the red ambiance", { delai: 15000 });
});

after(async () => {
  boitier?.arreter();
  await programme?.fermer();
  essai?.effacer();
});

// The pointer brought over an element (`x` px right of its centre), where it stays: each try then
// presses there (a move takes the driver a second or more, a press a few tens of ms).
async function pointerSur(xpath, x = 0) {
  const element = await trouver(session, xpath);
  await session.actionsSouris([{ type: "pointerMove", duration: 0, origin: Session.reference(element), x, y: 0 }]);
}

// The pointer over the master slider, at `part` of its width from the left.
async function pointerSurLeCurseur(part) {
  const largeur = await session.executer("return document.getElementById('general').getBoundingClientRect().width;");
  await pointerSur("//input[@id='general']", Math.round((part - 0.5) * largeur));
}

function presser() {
  return session.actionsSouris([{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]);
}

async function etat() {
  const r = await telephoneVite("/etat", { jeton });
  assert.equal(r.statut, 200);
  return r.json;
}

async function ordre(chemin, corps) {
  const r = await telephoneVite(chemin, { corps, jeton });
  assert.equal(r.statut, 200, JSON.stringify(r.json));
}

// The user's press and, `apres` ms after the page noted it, the phone's order (the page handles
// the press once its thread is free: the order then lands before or after the page's command).
// Answers what the press made the page send.
async function croiser(commander, apres) {
  await session.executer("__essai.utilisateur = null; return true;");
  const avant = jalonsDeLEssai().pressions;
  const pression = presser();
  pression.catch(() => {});
  await jusqua(() => jalonsDeLEssai().pressions > avant, "the page never noted the press", 30000, 1);
  await attendre(apres);
  await commander();
  await pression;
  const utilisateur = await session.executer("return __essai.utilisateur;");
  assert.notEqual(utilisateur, null, "the press changed nothing on the page");
  return utilisateur;
}

// The page's delayed save, sent now.
async function enregistrerMaintenant() {
  const r = await session.executerAsync(
    "const fin = arguments[arguments.length - 1]; viderEcritures().then(() => fin(true), (e) => fin(String(e)));");
  assert.equal(r, true);
}

// Where the phone is sent next, in ms after the page noted the press: a staircase that steps
// towards the moment the two cross (later when the user's change was taken last, earlier when the
// phone's was), with a spread around it, so that the tries keep landing where the order is
// decided. It starts where the page's command leaves, once its thread is free.
class Escalier {
  constructor() {
    this.centre = OCCUPE_MS;
    this.pas = 8;
    this.dernier = null;
    this.gagnants = { page: 0, telephone: 0 };
  }

  suivant() {
    return Math.max(0, Math.round(this.centre + (Math.random() - 0.5) * 30));
  }

  noter(gagnant) {
    this.gagnants[gagnant] += 1;
    if (this.dernier && this.dernier !== gagnant) this.pas = Math.max(3, this.pas / 2);
    this.dernier = gagnant;
    this.centre = Math.max(0, this.centre + (gagnant === "page" ? this.pas : -this.pas));
  }

  // Both sides were seen: the tries did land where the order is decided.
  verifier() {
    const { page, telephone } = this.gagnants;
    assert.ok(page > 0 && telephone > 0, `the tries never crossed: the user's change last ${page} times, the phone's ${telephone}`);
  }
}

// Polls the lamps, the page and "/etat" until they agree on one of `candidats` (the user's, the
// phone's); fails with what each holds when they do not. Then the page saves: the file holds it,
// and the three still agree.
async function accord(lire, candidats, dansLeFichier, quoi) {
  let dernier;
  const tenu = await jusqua(async () => {
    dernier = await lire();
    const { lampes, page, etat } = dernier;
    return candidats.find((c) => lampes === c && page === c && etat === c) ?? null;
  }, "no agreement", 10000, 20).catch(() => {
    throw new Error(`${quoi}: the lamps, the page and /etat do not agree: ${JSON.stringify(dernier)}`);
  });
  await enregistrerMaintenant();
  assert.ok(dansLeFichier(lireDonnees(essai.env), tenu), `${quoi}: the file does not hold ${tenu}`);
  assert.deepEqual(await lire(), { lampes: tenu, page: tenu, etat: tenu }, `${quoi}: after the page's save`);
  return tenu;
}

// The master level the yard's lamp shows (its brightest channel, full strength at 100 %), as the
// nearest of `candidats`, or its raw level when none is within one step.
function niveauDesLampes(candidats) {
  const haut = Math.max(...boitier.derniere().canaux.slice(0, 3));
  return candidats.find((c) => Math.abs(haut - (255 * c) / 100) <= 1.01) ?? `channel ${haut}`;
}

// The master level as the page shows it: the slider, the document and the slider's label agree.
async function generalDeLaPage() {
  const [valeur, document, texte] = await session.executer(`return [Number(document.getElementById('general').value),
    D.general, document.getElementById('general-valeur').textContent];`);
  return valeur === document && texte === `${document} %` ? document : `slider ${valeur}, document ${document}, «${texte}»`;
}

test("the master slider pressed and a phone's master level, crossing: lamps, page, file and /etat end on the same", async () => {
  await pointerSurLeCurseur(0.3);
  const escalier = new Escalier();
  for (let i = 0; i < TENTATIVES; i++) {
    // Set by a phone away from where the pointer presses, so that the press moves the slider.
    const depart = 90 + (i % 2) * 5;
    await ordre("/general", { valeur: depart });
    await jusqua(async () => (await generalDeLaPage()) === depart, `the page does not show ${depart} %`, 10000, 20);
    const telephone = 60 + ((i * 7) % 20);
    const apres = escalier.suivant();
    const utilisateur = await croiser(() => ordre("/general", { valeur: telephone }), apres);
    const candidats = [utilisateur, telephone];
    const quoi = `try ${i + 1}: the user's ${utilisateur} %, the phone's ${telephone} % ${apres} ms after the page noted the press`;
    const lire = async () => ({ lampes: niveauDesLampes(candidats), page: await generalDeLaPage(), etat: (await etat()).general });
    const tenu = await accord(lire, candidats, (d, v) => d.general === v, quoi);
    escalier.noter(tenu === telephone ? "telephone" : "page");
  }
  escalier.verifier();
});

// The ambiance whose colour the yard's lamp shows, or its channels.
function ambianceDesLampes() {
  const c = boitier.derniere().canaux.slice(0, 3);
  const a = AMBIANCES.find((x) => x.couleur.slice(0, 3).every((v, i) => (v > 0) === (c[i] > 0)));
  return a ? a.id : `channels ${c}`;
}

// The ambiance as the page shows it: the one it holds as launched, the one its dock marks and
// the colour of its scene agree.
async function ambianceDeLaPage() {
  const [id, marquee, couleur] = await session.executer(`return [enCours,
    document.querySelector('#ambiances .ambiance.en-cours .ambiance-nom')?.textContent ?? null, D.scene.jardin.couleur];`);
  const a = AMBIANCES.find((x) => x.id === id);
  return a && marquee === a.nom && JSON.stringify(couleur) === JSON.stringify(a.couleur) ? id
    : `launched ${id}, marked ${marquee}, colour ${JSON.stringify(couleur)}`;
}

test("an ambiance clicked and a phone's ambiance, crossing: lamps, page, file and /etat end on the same", async () => {
  // The user clicks the green one, the phone sets the red or the blue one before and launches the
  // other one against the click.
  await pointerSur(`//div[@id='ambiances']//button[contains(@class,'lancer-ambiance')][.//span[.='${VERT.nom}']]`);
  const escalier = new Escalier();
  for (let i = 0; i < TENTATIVES; i++) {
    const [depart, telephone] = i % 2 ? [ROUGE, BLEU] : [BLEU, ROUGE];
    await ordre("/ambiance", { id: depart.id });
    await jusqua(async () => (await ambianceDeLaPage()) === depart.id, `the page does not show ${depart.nom}`, 10000, 20);
    const apres = escalier.suivant();
    const utilisateur = await croiser(() => ordre("/ambiance", { id: telephone.id }), apres);
    assert.equal(utilisateur, VERT.id);
    const candidats = [VERT.id, telephone.id];
    const quoi = `try ${i + 1}: the user's ${VERT.nom}, the phone's ${telephone.nom} ${apres} ms after the page noted the click`;
    const lire = async () => ({ lampes: ambianceDesLampes(), page: await ambianceDeLaPage(), etat: (await etat()).enCours });
    const couleur = (id) => AMBIANCES.find((a) => a.id === id).couleur;
    const tenu = await accord(lire, candidats, (d, id) => JSON.stringify(d.scene.jardin.couleur) === JSON.stringify(couleur(id)), quoi);
    escalier.noter(tenu === telephone.id ? "telephone" : "page");
  }
  escalier.verifier();
});

// Twice: a third end of the page's process within a minute would make the program give its page
// up. The driver's press must be over before the page goes (a press left waiting on a dead page
// keeps the driver from joining the new one): the button is pressed, then let go only in the page
// that no longer exists.
test("the master slider moved, then the page's process killed before its delayed save: the page back, /etat and the file hold the lamps' level", async () => {
  for (const [i, apres] of [0, 350].entries()) {
    await session.executer(CHARGER_PAGE);
    await pointerSurLeCurseur(i === 0 ? 0.1 : 0.5);
    const avant = jalonsDeLEssai().curseurs.length;
    await session.actionsSouris([{ type: "pointerDown", button: 0 }]);
    await jusqua(() => jalonsDeLEssai().curseurs.length > avant, "the page never sent the slider's move", 30000, 1);
    const utilisateur = jalonsLus.curseurs.at(-1);
    const quoi = `kill ${i + 1}: the user's ${utilisateur} %, the page's process killed ${apres} ms after the press was over`;
    await attendre(apres);
    const web = tuerProcessusWeb(programme);
    await nouveauProcessusWeb(programme, web);
    session = await pageRevenue(programme);
    assert.equal(niveauDesLampes([utilisateur]), utilisateur, `${quoi}: the lamps`);
    assert.equal((await etat()).general, utilisateur, `${quoi}: /etat`);
    assert.equal(lireDonnees(essai.env).general, utilisateur, `${quoi}: the file`);
    assert.equal(await generalDeLaPage(), utilisateur, `${quoi}: the page`);
    await allerA(session, "lampes");
  }
});
