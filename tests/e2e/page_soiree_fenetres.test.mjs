// The evening page's windows in the real window, and an evening opened from a phone. Two
// evenings are laid in the data folder with their pieces' acts and sox-made musics: the rename
// window (its texts, a name of spaces kept open, Enter renames, a refusal of the shell kept in
// the window), the removal of a piece (its window, the act in the acts' trash, the refusal of
// the piece that plays), the windows that redo the Synchro of a piece or of the whole evening
// (what each writes to the evening file and to the pieces' acts), then a paired phone that
// opens an evening and one of its pieces with curl: the page follows it, shown or not.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";
import { after, afterEach, before, test } from "node:test";

import { taper, touches } from "./clavier.mjs";
import {
  allerA, attendreFenetre, attendreFermee, attendreMessage, cliquer, cliquerBouton, fr, messagesVus,
  remettrePage, texte,
} from "./ecran.mjs";
import { jusqua } from "./programme.mjs";
import { CHOIX_BOITIER_USB, dossierDonnees, essaiAvec, fixture, ouvrirPageAvecSon } from "./salle.mjs";
import { appairer, attendreServeur, telephone } from "./telephone.mjs";

const BAL = "soiree-1700000100";
const FETE = "soiree-1700000200";
const FENETRE = "//div[@id='fenetre']";
const LISTE = "//nav[contains(@class,'soiree-liste')]";

let programme;
let boitier;
let session;
let donnees;
let pulse;

// Twelve seconds of clicks at 120 beats a minute, at a pitch of its own.
function musique(nom, frequence) {
  const fichier = path.join(donnees, "musiques", nom);
  const battement = path.join(donnees, `battement-${frequence}.wav`);
  execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", battement, "synth", "0.03", "sine", String(frequence),
    "fade", "0", "0.03", "0.02", "pad", "0", "0.47"]);
  execFileSync("sox", [battement, fichier, "repeat", "23"]);
}

// An evening file with its pieces' acts: each piece [act id, title, music, retouched].
function poserSoiree(id, nom, morceaux) {
  for (const [acte, titre, fichier] of morceaux) {
    writeFileSync(path.join(donnees, "actes", `${acte}.json`), JSON.stringify({
      id: acte, nom: titre, musique: fichier, chansons: [], fin: 0, duree: 12, reperes: [], aLaMain: true,
    }, null, 2));
  }
  writeFileSync(fichierSoiree(id), JSON.stringify({
    format: 1, id, nom, fin: "lampes",
    morceaux: morceaux.map(([acte, , , retouche]) => ({ acte, duree: 12, synchro: true, retouche, illisible: false, erreur: null })),
  }, null, 2));
}

const fichierSoiree = (id) => path.join(donnees, "soirees", `${id}.json`);
const lireSoiree = (id) => JSON.parse(readFileSync(fichierSoiree(id), "utf8"));
// What a piece's act holds on disk: its act file and its lanes, as one text.
const acteSurDisque = (acte) => readdirSync(path.join(donnees, "actes")).filter((n) => n.startsWith(`${acte}.`)).sort()
  .map((n) => n + readFileSync(path.join(donnees, "actes", n), "utf8")).join("\n");

before(async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
  donnees = dossierDonnees(essai);
  for (const d of ["musiques", "actes", "soirees"]) mkdirSync(path.join(donnees, d), { recursive: true });
  [["Un.wav", 900], ["Deux.wav", 1200], ["Trois.wav", 1500], ["Quatre.wav", 1800]].forEach(([n, f]) => musique(n, f));
  poserSoiree(BAL, "Bal du samedi", [
    ["morceau-1700000101", "Un", "Un.wav", false], ["morceau-1700000102", "Deux", "Deux.wav", true],
    ["morceau-1700000103", "Trois", "Trois.wav", true], ["morceau-1700000104", "Quatre", "Quatre.wav", false]]);
  poserSoiree(FETE, "Fête du village", [
    ["morceau-1700000201", "Valse", "Un.wav", false], ["morceau-1700000202", "Polka", "Deux.wav", false],
    ["morceau-1700000203", "Java", "Trois.wav", false]]);
  ({ pulse, programme, boitier, session } = await ouvrirPageAvecSon(essai, 120000));
  // Every command of the page is recorded.
  await session.executer(`
    window.__appels = [];
    const vrai = invoke;
    window.invoke = (nom, args) => {
      if (nom !== 'apercu') window.__appels.push({ nom, args: JSON.parse(JSON.stringify(args || {})) });
      return vrai(nom, args);
    };`);
});

// A test that failed with a window open leaves the page to the next one without it.
afterEach(() => session && remettrePage(session));

after(async () => {
  boitier?.arreter();
  await programme?.fermer();
  pulse?.processus.kill("SIGTERM");
});

const appels = (nom) => session.executer("return window.__appels.filter((a) => a.nom === arguments[0]).map((a) => a.args);", [nom]);
const viderAppels = () => session.executer("window.__appels = [];");
const nomMontre = () => texte(session, ".soiree-nom");
const lignes = () => session.executer(`return [...document.querySelectorAll('#soiree .morceau')].map((l) => ({
  titre: l.querySelector('.titre').textContent, puce: l.querySelector('.puce').textContent, acte: l.dataset.acte,
  enCours: l.classList.contains('en-cours') }));`);
const boutonsFenetre = () => session.executer(
  "return [...document.querySelectorAll('#fenetre button')].map((b) => ({ mot: b.textContent, danger: b.classList.contains('danger') }));");
const ligne = (titre) => `//div[contains(concat(' ', @class, ' '), ' morceau ')][.//span[contains(@class,'titre') and normalize-space(.)='${titre}']]`;

async function montrer(id, nom) {
  await cliquer(session, `${LISTE}//button[@data-soiree='${id}']`, `the evening ${nom}`);
  await jusqua(async () => (await nomMontre()) === fr(nom), `${nom} is not shown`);
}

async function menuDe(titre, entree) {
  await cliquer(session, `${ligne(titre)}//button[contains(@class,'plus-de-choix')]`, `⋯ of ${titre}`);
  await attendreFenetre(session, titre);
  await cliquerBouton(session, entree, FENETRE);
}

// The text of the open window's field.
const valeurChamp = () => session.executer("return document.querySelector('#fenetre input').value;");

// Replaces the text of the open window's field with `mots`, selected and typed as the user does.
async function retaper(mots) {
  await touches(programme, "ctrl+a");
  await taper(programme, mots);
  assert.equal(await valeurChamp(), mots);
}

// The shown evening's pieces reach the chips given, by title.
const chipsFinales = (voulues, delai = 180000) => jusqua(async () => {
  const l = await lignes();
  return Object.entries(voulues).every(([t, p]) => l.find((x) => x.titre === t)?.puce === fr(p)) && l;
}, `the chips did not become ${JSON.stringify(voulues)}`, delai, 500);

test("the rename window: its texts, a name of spaces stays open, Enter renames, a refusal stays in the window", async () => {
  await allerA(session, "soiree");
  await montrer(BAL, "Bal du samedi");
  await cliquerBouton(session, "Renommer", "//div[contains(@class,'soiree-tete')]");
  await attendreFenetre(session, "Renommer la soirée");
  const vu = await session.executer(`const c = document.querySelector('#fenetre input');
    return { texte: document.querySelector('#fenetre p').textContent, etiquette: document.querySelector('#fenetre label').textContent,
      valeur: c.value, max: c.getAttribute('maxlength'), exemple: c.placeholder, focus: document.activeElement === c,
      choisi: [c.selectionStart, c.selectionEnd] };`);
  assert.deepEqual(vu, {
    texte: fr("Le nouveau nom de la soirée :"), etiquette: "Nom de la soirée", valeur: "Bal du samedi", max: "60",
    exemple: fr("Par exemple : Repas du samedi"), focus: true, choisi: [0, 13],
  });
  assert.deepEqual((await boutonsFenetre()).map((b) => b.mot), ["Annuler", "Renommer"]);

  // Only spaces: the window stays open with the focus in the field, and nothing is sent.
  await viderAppels();
  await taper(programme, "   ");
  assert.equal(await valeurChamp(), "   ");
  await touches(programme, "Return");
  await attendre(600);
  assert.equal(await session.executer("return fenetreOuverte() && document.activeElement === document.querySelector('#fenetre input');"), true);
  assert.deepEqual(await appels("modifier_soiree"), []);

  // Enter in the field presses « Renommer »: the name is trimmed, written and shown.
  await retaper("  Bal d'automne  ");
  await touches(programme, "Return");
  await attendreFermee(session);
  await jusqua(() => lireSoiree(BAL).nom === "Bal d'automne", "the new name is not in the file");
  assert.deepEqual(await appels("modifier_soiree"), [{ soiree: { id: BAL, nom: "Bal d'automne" } }]);
  assert.equal(await nomMontre(), fr("Bal d'automne"));
  assert.equal(await texte(session, `.soiree-entree[data-soiree='${BAL}'] .soiree-entree-nom`), fr("Bal d'automne"));

  // The file becomes one of a newer version behind the page's back: the shell refuses, the
  // window stays open with the refusal in it, the file is untouched and the re-read shows
  // the evening read-only.
  const ancien = readFileSync(fichierSoiree(BAL), "utf8");
  const futur = ancien.replace('"format": 1', '"format": 2');
  writeFileSync(fichierSoiree(BAL), futur);
  try {
    await cliquerBouton(session, "Renommer", "//div[contains(@class,'soiree-tete')]");
    await attendreFenetre(session, "Renommer la soirée");
    await retaper("Autre nom");
    await touches(programme, "Return");
    const refus = "Cette soirée vient d'une version plus récente de Orvanel : elle se joue, mais ne se modifie pas ici.";
    await jusqua(async () => {
      const vus = await session.executer(
        "return [...document.querySelectorAll('#fenetre .boite-message .texte-message')].map((m) => m.textContent);");
      if (!vus.includes(fr(refus))) throw new Error(`the window shows ${JSON.stringify(vus)}`);
      return true;
    }, "the refusal is not shown in the window");
    assert.equal(await session.executer("return fenetreOuverte();"), true);
    assert.equal(readFileSync(fichierSoiree(BAL), "utf8"), futur);
    await jusqua(() => session.executer(
      "return [...document.querySelectorAll('.soiree-tete button')].find((b) => b.textContent === 'Renommer').disabled;"),
    "the re-read did not show the evening read-only");
    await touches(programme, "Escape");
    await attendreFermee(session);
  } finally {
    // The next tests work on this evening: it is writable again whatever happened here.
    writeFileSync(fichierSoiree(BAL), ancien);
  }
  await montrer(BAL, "Bal d'automne");
});

test("removing a piece: its window, its act in the acts' trash; the piece that plays is refused and stays", async () => {
  await menuDe("Un", "Retirer de la soirée");
  await attendreFenetre(session, "Retirer « Un » de la soirée ?");
  assert.equal(await texte(session, "#fenetre p"), fr("Son acte va dans la corbeille des actes : rien n’est perdu."));
  assert.deepEqual(await boutonsFenetre(), [{ mot: "Annuler", danger: false }, { mot: "Retirer", danger: true }]);
  await viderAppels();
  await cliquerBouton(session, "Annuler", FENETRE);
  await attendreFermee(session);
  assert.deepEqual(await appels("soiree_retirer"), []);

  await menuDe("Un", "Retirer de la soirée");
  await attendreFenetre(session, "Retirer « Un » de la soirée ?");
  await cliquerBouton(session, "Retirer", FENETRE);
  await attendreFermee(session, 20000);
  await attendreMessage(session, "« Un » n’est plus dans la soirée.");
  assert.deepEqual(await appels("soiree_retirer"), [{ id: BAL, acte: "morceau-1700000101" }]);
  assert.deepEqual(lireSoiree(BAL).morceaux.map((m) => m.acte), ["morceau-1700000102", "morceau-1700000103", "morceau-1700000104"]);
  assert.ok(!existsSync(path.join(donnees, "actes", "morceau-1700000101.json")));
  assert.ok(readdirSync(path.join(donnees, "actes", "corbeille")).some((n) => n.startsWith("morceau-1700000101")));
  assert.deepEqual((await lignes()).map((l) => l.titre), ["Deux", "Trois", "Quatre"]);
  assert.equal(await texte(session, ".soiree-pied-texte"), "3 morceaux · 1 min");

  // « Quatre » plays (Enter on its row): the shell refuses to take it out; the refusal moves
  // from the window to the message line when the window closes, and nothing is removed.
  await session.executer("[...document.querySelectorAll('#soiree .morceau')].find((l) => l.dataset.acte === 'morceau-1700000104').focus();");
  await touches(programme, "Return");
  await jusqua(() => session.executer(
    "return !!(dernierApercu && dernierApercu.soiree && dernierApercu.spectacle && dernierApercu.spectacle.joue && dernierApercu.spectacle.id === 'morceau-1700000104');"),
  "« Quatre » did not play", 20000);
  const avant = readFileSync(fichierSoiree(BAL), "utf8");
  await menuDe("Quatre", "Retirer de la soirée");
  await attendreFenetre(session, "Retirer « Quatre » de la soirée ?");
  await cliquerBouton(session, "Retirer", FENETRE);
  await attendreFermee(session, 20000);
  const joue = "La soirée joue : elle garde les lampes. Mettez-la en pause ou arrêtez-la d'abord.";
  await jusqua(async () => (await texte(session, "#message .texte-message")) === fr(joue), "the refusal is not on the message line");
  assert.equal(readFileSync(fichierSoiree(BAL), "utf8"), avant);
  assert.ok(existsSync(path.join(donnees, "actes", "morceau-1700000104.json")));
  assert.deepEqual((await lignes()).map((l) => l.titre), ["Deux", "Trois", "Quatre"]);
  await cliquerBouton(session, "Arrêter", "//div[contains(@class,'soiree-lecteur')]");
  await jusqua(() => session.executer("return !dernierApercu.spectacle || !dernierApercu.spectacle.joue;"), "the stop did not stop", 10000);
});

test("redoing the Synchro: a piece sent at once or after its window, the whole evening keeping or replacing retouches", async () => {
  const ACTE = { deux: "morceau-1700000102", trois: "morceau-1700000103", quatre: "morceau-1700000104" };
  const etats = () => Object.fromEntries(lireSoiree(BAL).morceaux.map((m) => [m.acte, m.retouche]));

  // A piece that was not retouched is sent at once, with its retouches replaced.
  await viderAppels();
  const quatre = acteSurDisque(ACTE.quatre);
  await menuDe("Quatre", "Refaire la Synchro");
  await attendreMessage(session, "Orvanel prépare à nouveau « Quatre ».");
  assert.equal(await session.executer("return fenetreOuverte();"), false);
  assert.deepEqual(await appels("soiree_synchro"), [{ id: BAL, actes: [ACTE.quatre], retouches: true }]);
  await chipsFinales({ Deux: "Feltanes retouchées", Trois: "Feltanes retouchées", Quatre: "Feltanes prêtes" });
  await jusqua(() => acteSurDisque(ACTE.quatre) !== quatre, "the Synchro did not write « Quatre »'s lights", 60000);

  // A retouched piece asks first; « Annuler » sends nothing, « Remplacer » sends it.
  await viderAppels();
  await menuDe("Deux", "Refaire la Synchro");
  await attendreFenetre(session, "Refaire la Synchro");
  assert.equal(await texte(session, "#fenetre p"), fr("Vous avez retouché les feltanes de « Deux ». Les remplacer par une nouvelle Synchro ?"));
  assert.deepEqual((await boutonsFenetre()).map((b) => b.mot), ["Annuler", "Remplacer"]);
  await cliquerBouton(session, "Annuler", FENETRE);
  await attendreFermee(session);
  assert.deepEqual(await appels("soiree_synchro"), []);
  await menuDe("Deux", "Refaire la Synchro");
  await attendreFenetre(session, "Refaire la Synchro");
  await cliquerBouton(session, "Remplacer", FENETRE);
  await attendreFermee(session, 20000);
  await attendreMessage(session, "Orvanel prépare à nouveau « Deux ».");
  assert.deepEqual(await appels("soiree_synchro"), [{ id: BAL, actes: [ACTE.deux], retouches: true }]);
  await jusqua(() => etats()[ACTE.deux] === false, "« Deux » is still marked retouched");
  await chipsFinales({ Deux: "Feltanes prêtes", Trois: "Feltanes retouchées", Quatre: "Feltanes prêtes" });

  // The whole evening with one retouched piece: « Garder mes retouches » leaves « Trois » and
  // its act as they are.
  await viderAppels();
  const trois = acteSurDisque(ACTE.trois);
  await cliquerBouton(session, "Refaire la Synchro de toute la soirée", "//aside[contains(@class,'soiree-panneau')]");
  await attendreFenetre(session, "1 morceau a été retouché à la main.");
  assert.equal(await texte(session, "#fenetre p"),
    fr("« Garder mes retouches » refait seulement les autres morceaux ; « Tout refaire » remplace aussi vos retouches."));
  assert.deepEqual((await boutonsFenetre()).map((b) => b.mot), ["Annuler", "Tout refaire", "Garder mes retouches"]);
  await cliquerBouton(session, "Garder mes retouches", FENETRE);
  await attendreFermee(session, 20000);
  await attendreMessage(session, "Orvanel prépare à nouveau la soirée : les morceaux passent l’un après l’autre.");
  assert.deepEqual(await appels("soiree_synchro"), [{ id: BAL, actes: null, retouches: false }]);
  await chipsFinales({ Deux: "Feltanes prêtes", Trois: "Feltanes retouchées", Quatre: "Feltanes prêtes" });
  await jusqua(() => lireSoiree(BAL).morceaux.every((m) => m.synchro), "the evening was not prepared again", 120000);
  assert.equal(etats()[ACTE.trois], true);
  assert.equal(acteSurDisque(ACTE.trois), trois);

  // « Tout refaire » replaces it too; then, with no retouched piece, no window at all.
  await viderAppels();
  await cliquerBouton(session, "Refaire la Synchro de toute la soirée", "//aside[contains(@class,'soiree-panneau')]");
  await attendreFenetre(session, "1 morceau a été retouché à la main.");
  await cliquerBouton(session, "Tout refaire", FENETRE);
  await attendreFermee(session, 20000);
  assert.deepEqual(await appels("soiree_synchro"), [{ id: BAL, actes: null, retouches: true }]);
  await jusqua(() => etats()[ACTE.trois] === false, "« Trois » is still marked retouched");
  await chipsFinales({ Deux: "Feltanes prêtes", Trois: "Feltanes prêtes", Quatre: "Feltanes prêtes" });
  await jusqua(() => acteSurDisque(ACTE.trois) !== trois, "the Synchro did not write « Trois »'s lights", 60000);
  await viderAppels();
  await cliquerBouton(session, "Refaire la Synchro de toute la soirée", "//aside[contains(@class,'soiree-panneau')]");
  await jusqua(async () => (await appels("soiree_synchro")).length === 1, "the whole evening was not sent");
  assert.deepEqual(await appels("soiree_synchro"), [{ id: BAL, actes: null, retouches: false }]);
  assert.equal(await session.executer("return fenetreOuverte();"), false);
  await chipsFinales({ Deux: "Feltanes prêtes", Trois: "Feltanes prêtes", Quatre: "Feltanes prêtes" });
});

test("a chip changed by a preparation event shows the stored state again after the re-read", async () => {
  // « Deux » is ready on disk; an event says it waits, then another piece's final state asks for
  // the re-read, which brings « Deux » back as ready.
  const recevoir = (acte, etatMorceau) => session.executer(
    "window.__coquille.recevoir('soiree', JSON.stringify({ quoi: 'preparation', soiree: arguments[0], acte: arguments[1], etat: arguments[2] }));",
    [BAL, acte, etatMorceau]);
  // The re-reads that the end of the preparation asked for are over first.
  await jusqua(async () => {
    await viderAppels();
    await attendre(1500);
    return (await appels("lire_soiree")).length === 0;
  }, "the page keeps reading the evening again", 30000, 0);
  await recevoir("morceau-1700000102", "attente");
  await jusqua(async () => (await lignes()).find((l) => l.titre === "Deux").puce === "En attente", "the event did not change the chip");
  await recevoir("morceau-1700000104", "pret");
  await jusqua(async () => (await appels("lire_soiree")).length === 1, "no re-read");
  await chipsFinales({ Deux: "Feltanes prêtes", Trois: "Feltanes prêtes", Quatre: "Feltanes prêtes" }, 10000);
});

test("an evening opened from a phone: the page shows it in play, follows its piece and its play, shown or not", async () => {
  await attendreServeur();
  const { jeton } = await appairer(session, "Soirées");
  const ids = telephone("/tout", { jeton }).json.actes.map((a) => a.id);
  assert.ok(ids.includes(`soiree:${FETE}`) && ids.includes(`soiree:${BAL}`), JSON.stringify(ids));

  // The page shows the other evening when the phone opens « Fête du village ».
  await allerA(session, "soiree");
  await montrer(BAL, "Bal d'automne");
  await viderAppels();
  const ouvrir = (id) => {
    const r = telephone("/acte/ouvrir", { corps: { id }, jeton });
    assert.equal(r.statut, 200, JSON.stringify(r.json));
  };
  ouvrir(`soiree:${FETE}`);
  await jusqua(async () => (await nomMontre()) === fr("Fête du village"), "the page did not show the phone's evening", 20000);
  assert.ok((await appels("soirees")).length >= 1);
  const joueur = () => session.executer(`return { rang: document.querySelector('.lecteur-rang').textContent,
    ensuite: document.querySelector('.lecteur-ensuite').textContent,
    bouton: document.querySelector('.soiree-jouer .libelle').textContent,
    liste: [...document.querySelectorAll('.soiree-entree.en-cours')].map((b) => b.dataset.soiree) };`);
  await jusqua(async () => {
    const j = await joueur();
    const l = await lignes();
    if (j.rang === "1 / 3 · Valse" && j.ensuite === fr("Ensuite : Polka") && j.bouton === "Lecture"
      && JSON.stringify(j.liste) === JSON.stringify([FETE]) && l[0].enCours && !l[1].enCours) return true;
    throw new Error(JSON.stringify({ j, l }));
  }, "the player does not follow the phone's evening", 20000);

  // One of its pieces, then play from the phone: the marked row, the lines and « Pause » follow.
  ouvrir(`soiree:${FETE}:2`);
  await jusqua(async () => {
    const j = await joueur();
    const l = await lignes();
    if (j.rang === "3 / 3 · Java" && j.ensuite === fr("C’est le dernier morceau.") && l[2].enCours && !l[0].enCours) return true;
    throw new Error(JSON.stringify({ j, l }));
  }, "the page does not follow the phone's piece", 20000);
  assert.equal(telephone("/acte/lecture", { corps: { joue: true }, jeton }).statut, 200);
  await jusqua(async () => (await joueur()).bouton === "Pause", "the page does not show the phone's play", 20000);
  await boitier.attendre((c) => c.some((x) => x > 0), "the lamps did not light", { delai: 15000 });
  assert.equal(telephone("/acte/lecture", { corps: { joue: false }, jeton }).statut, 200);
  await jusqua(async () => (await joueur()).bouton === "Lecture", "the page does not show the phone's pause", 20000);

  // With another page shown, the phone's evening is the one shown at the next entry.
  await allerA(session, "lampes");
  ouvrir(`soiree:${BAL}`);
  await attendre(1000);
  await allerA(session, "soiree");
  await jusqua(async () => (await nomMontre()) === fr("Bal d'automne"), "the phone's evening was not shown at the entry", 20000);
  await jusqua(async () => (await lignes())[0]?.enCours === true, "its first piece is not marked in play", 20000);
  const messages = await messagesVus(session);
  assert.ok(!messages.some((m) => /not found|introuvable/i.test(m)), JSON.stringify(messages));
});
