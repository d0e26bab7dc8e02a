// The pages while changes of several act and evening files wait for a disk, in the real window.
// The acts folder is a link to a "disk" folder that is renamed away before the start, its trash
// a link to a second disk that is absent, the evenings' trash a link to a third that never comes:
// the records the test lays down as a crash leaves them all wait. The evening page shows a
// waiting evening with its mark, its notice and its pieces named though their acts cannot be
// read; the disk comes back during the run and the open page shows the evening as it now is,
// with no page change. A waiting change is given up from an evening's notice, then from the
// refusal of an act's rename; the show page follows a change carried through when the second
// disk appears. Last, a piece removal whose evening file the disk refuses after the piece's act
// went to the trash (the file made immutable): the page says the change is kept, offers the way
// out and marks the evening; once the disk accepts, the page shows the evening without the piece.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, afterEach, before, test } from "node:test";

import {
  FENETRE, allerA, attendreFenetre, attendreFermee, cliquer, cliquerBouton, fr, ouvrirEcran, photographier, remettrePage,
  remplir,
} from "./ecran.mjs";
import { dossierEssai, jusqua } from "./programme.mjs";
import { fixture } from "./salle.mjs";

const BAL = "soiree-1700000100";
const FETE = "soiree-1700000200";
const APRES_MIDI = "soiree-1700000300";
const KERMESSE = "soiree-1700000400";
const VALSE = "morceau-1700000401";
const POLKA = "morceau-1700000402";
const MORCEAUX = [["morceau-1700000101", "Un"], ["morceau-1700000102", "Deux"], ["morceau-1700000103", "Trois"]];
const ENTREE = "perso-1700000301";
const FINAL = "perso-1700000302";
const LISTE = "//nav[contains(@class,'soiree-liste')]";
const ABANDON = "Abandonner ce changement…";
const PHRASE_SOIREE = "Cette soirée attend qu'un changement interrompu se termine";
const PHRASE_ACTE = "Cet acte attend qu'un changement interrompu se termine";

let programme;
let session;
let essai;
let donnees;
// The folders that play the disks: the one holding the acts, and the one holding the acts' trash.
let disque;
let disqueCorbeille;

const acte = (id, nom, musique) => JSON.stringify({
  id, nom, musique, chansons: [], fin: 0, duree: 12, reperes: [], aLaMain: true,
}, null, 2);
const soiree = (id, nom, actes) => JSON.stringify({
  format: 1, id, nom, fin: "lampes",
  morceaux: actes.map((a) => ({ acte: a, duree: 12, synchro: true, retouche: false, illisible: false, erreur: null })),
}, null, 2);
// A record of moves as a change writes it before its first move, left by a crash.
const enregistrement = (mouvements) => JSON.stringify({
  format: 1,
  mouvements: mouvements.map(([de, vers, remplacer]) => ({ de, vers, remplacer, lot: 0, essentiel: true })),
}, null, 2);

function preparer(dossier) {
  disque = path.join(essai.racine, "disque");
  disqueCorbeille = path.join(essai.racine, "disque-corbeille");
  const actes = path.join(disque, "actes");
  mkdirSync(actes, { recursive: true });
  mkdirSync(path.join(dossier, "musiques"));
  for (const [nom, hz] of [["Un", 440], ["Deux", 550], ["Trois", 660], ["Fanfare", 770]]) {
    execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", path.join(dossier, "musiques", `${nom}.wav`), "synth", "1", "sine", String(hz)]);
  }
  for (const [id, nom] of MORCEAUX.slice(0, 2)) writeFileSync(path.join(actes, `${id}.json`), acte(id, nom, `${nom}.wav`));
  const [nouveau, nomNouveau] = MORCEAUX[2];
  writeFileSync(path.join(actes, `${nouveau}.json.nouveau`), acte(nouveau, nomNouveau, `${nomNouveau}.wav`));
  writeFileSync(path.join(actes, `${ENTREE}.json`), acte(ENTREE, "Entrée", "Fanfare.wav"));
  writeFileSync(path.join(actes, `${FINAL}.json`), acte(FINAL, "Final", "Fanfare.wav"));
  writeFileSync(path.join(actes, `${VALSE}.json`), acte(VALSE, "Valse", "Un.wav"));
  writeFileSync(path.join(actes, `${POLKA}.json`), acte(POLKA, "Polka", "Deux.wav"));
  symlinkSync(path.join(disqueCorbeille, "actes"), path.join(actes, "corbeille"));
  symlinkSync(actes, path.join(dossier, "actes"));
  const soirees = path.join(dossier, "soirees");
  mkdirSync(soirees);
  symlinkSync(path.join(essai.racine, "disque-jamais", "soirees"), path.join(soirees, "corbeille"));
  const ids = MORCEAUX.map(([id]) => id);
  writeFileSync(path.join(soirees, `${BAL}.json`), soiree(BAL, "Bal du samedi", ids.slice(0, 2)));
  writeFileSync(path.join(soirees, `${BAL}.json.nouveau`), soiree(BAL, "Bal du samedi", ids));
  writeFileSync(path.join(soirees, `${FETE}.json`), soiree(FETE, "Fête du village", []));
  writeFileSync(path.join(soirees, `${APRES_MIDI}.json`), soiree(APRES_MIDI, "Après-midi", []));
  writeFileSync(path.join(soirees, `${KERMESSE}.json`), soiree(KERMESSE, "Kermesse", [VALSE, POLKA]));
  const records = [
    // A new piece with its evening: waits for the acts' disk.
    [[`actes/${nouveau}.json.nouveau`, `actes/${nouveau}.json`, true], [`soirees/${BAL}.json.nouveau`, `soirees/${BAL}.json`, true]],
    // An evening to the evenings' trash, and an act with an evening to theirs: wait for ever.
    [[`soirees/${FETE}.json`, `soirees/corbeille/${FETE}-1700000900.json`, false]],
    [[`actes/${FINAL}.json`, `actes/corbeille/${FINAL}-1700000900.json`, false],
      [`soirees/${APRES_MIDI}.json`, `soirees/corbeille/${APRES_MIDI}-1700000900.json`, false]],
    // An act to the acts' trash: waits for the second disk.
    [[`actes/${ENTREE}.json`, `actes/corbeille/${ENTREE}-1700000900.json`, false]],
  ];
  records.forEach((r, i) => writeFileSync(path.join(dossier, `changement-en-cours-${i + 1}.json`), enregistrement(r)));
  // The disk is unplugged before the start: the acts folder is a link to nothing.
  renameSync(disque, `${disque}-debranche`);
}

before(async () => {
  essai = dossierEssai();
  programme = await ouvrirEcran({}, {
    essai,
    preparer: (dossier) => {
      donnees = dossier;
      writeFileSync(path.join(dossier, "donnees.json"), fixture("salle-deux-lampes.json"));
      preparer(dossier);
    },
  });
  session = programme.session;
  await session.executer(`
    window.__appels = [];
    const vrai = invoke;
    window.invoke = (nom, args) => {
      if (nom !== 'apercu' && nom !== 'en_attente') window.__appels.push({ nom, args: JSON.parse(JSON.stringify(args || {})) });
      return vrai(nom, args);
    };`);
});

afterEach(() => session && remettrePage(session));

after(async () => {
  await programme?.fermer();
});

const appels = (nom) => session.executer("return window.__appels.filter((a) => a.nom === arguments[0]).map((a) => a.args);", [nom]);
const lireSoiree = (id) => JSON.parse(readFileSync(path.join(donnees, "soirees", `${id}.json`), "utf8"));

// What the evening page shows: the shown evening's name, its notice and the button beside it,
// its rows' titles and chips, and the list's waiting marks by evening id.
const pageSoiree = () => session.executer(`
  const statut = document.querySelector('.soiree-statut');
  return {
    nom: document.querySelector('.soiree-nom').textContent,
    avis: statut.hidden ? [] : [...statut.querySelectorAll('.avertissement')].map((a) => a.textContent),
    boutonAvis: [...statut.querySelectorAll('button')].map((b) => b.textContent),
    titres: [...document.querySelectorAll('#soiree .morceau .titre')].map((t) => t.textContent),
    puces: [...document.querySelectorAll('#soiree .morceau .puce')].map((t) => t.textContent),
    marques: Object.fromEntries([...document.querySelectorAll('.soiree-entree')].map((b) =>
      [b.dataset.soiree, [...b.querySelectorAll('.puce')].map((p) => p.textContent)])),
    // What each mark says when pointed at.
    bulles: Object.fromEntries([...document.querySelectorAll('.soiree-entree')].map((b) =>
      [b.dataset.soiree, [...b.querySelectorAll('.puce')].map((p) => p.title)])),
  };`);

// The show page's acts as its list shows them: name → marks.
const listeActes = () => session.executer(`return Object.fromEntries([...document.querySelectorAll('#liste-actes .acte')]
  .map((b) => [b.querySelector('.acte-nom').textContent, [...b.querySelectorAll('.puce')].map((p) => p.textContent)]));`);

// The words of the open window and its buttons.
const fenetreVue = () => session.executer(`const b = etatFenetre.boite;
  return b && { titre: b.querySelector('h2').textContent, texte: b.querySelector('.boite-contenu').textContent,
    boutons: [...b.querySelectorAll('.boite-boutons button')].map((x) => x.textContent) };`);

// A rename window opened by the button « Renommer » in `ou`, `nom` typed and `mot` pressed.
async function renommer(ou, titre, nom, mot) {
  await cliquerBouton(session, "Renommer", ou);
  await attendreFenetre(session, titre);
  await remplir(session, `${FENETRE}//input`, nom);
  await cliquerBouton(session, mot, FENETRE);
  await attendreFermee(session, 20000);
}

async function confirmerAbandon(texteFenetre, photo) {
  await attendreFenetre(session, "Abandonner le changement interrompu ?");
  assert.deepEqual(await fenetreVue(), {
    titre: fr("Abandonner le changement interrompu ?"),
    texte: fr(texteFenetre),
    boutons: ["Annuler", "Abandonner le changement"],
  });
  await photographier(session, photo);
  await cliquerBouton(session, "Abandonner le changement", FENETRE);
  await attendreFermee(session, 20000);
}

test("a waiting evening is shown with its mark, its notice and its pieces named; back from its disk, the open page shows it as it is", async () => {
  await allerA(session, "soiree");
  await cliquer(session, `${LISTE}//button[@data-soiree='${BAL}']`, "the evening Bal du samedi");
  const attendu = (vu) => vu.nom === "Bal du samedi" && vu.titres.length === 2 && vu.avis.length === 1;
  const avant = await jusqua(async () => {
    const vu = await pageSoiree();
    return attendu(vu) && vu;
  }, "the waiting evening is not shown", 20000);
  assert.ok(avant.avis[0].startsWith(fr(PHRASE_SOIREE)), avant.avis[0]);
  assert.deepEqual(avant.boutonAvis, [ABANDON]);
  assert.deepEqual(avant.marques, {
    [BAL]: ["Attend un disque"], [FETE]: ["Attend un disque"], [APRES_MIDI]: ["Attend un disque"], [KERMESSE]: [],
  });
  assert.match(avant.bulles[BAL][0], /rebranchez/, "a mark of a change waiting for an absent disk asks for it");
  // Their acts cannot be read: each piece is named by its place, never by an empty title.
  assert.deepEqual(avant.titres, ["Morceau 1", "Morceau 2"]);
  assert.deepEqual(avant.puces, ["Musique introuvable", "Musique introuvable"]);

  // Its removal window names it so; the shell refuses and the refusal offers the way out.
  await cliquer(session, "(//div[contains(concat(' ', @class, ' '), ' morceau ')])[2]//button[contains(@class,'plus-de-choix')]", "⋯ of the second piece");
  await attendreFenetre(session, "Morceau 2");
  await cliquerBouton(session, "Retirer de la soirée", FENETRE);
  await attendreFenetre(session, "Retirer « Morceau 2 » de la soirée ?");
  const fichier = readFileSync(path.join(donnees, "soirees", `${BAL}.json`), "utf8");
  await cliquerBouton(session, "Retirer", FENETRE);
  await attendreFermee(session, 20000);
  await jusqua(() => session.executer(`const t = document.querySelector('#message .texte-message');
    return !!t && t.textContent.startsWith(arguments[0]) && document.querySelector('#message .suite-message').textContent === arguments[1];`,
  [fr(PHRASE_SOIREE), ABANDON]), "the refusal does not offer to give the change up");
  assert.equal(readFileSync(path.join(donnees, "soirees", `${BAL}.json`), "utf8"), fichier);
  await photographier(session, "attente-soiree-avant.png");

  // The disk is plugged in again: the page's poll carries the change through and the open page
  // shows the evening as it now is, with no page change (a generous deadline for a busy machine).
  await session.executer("window.__appels = [];");
  const debut = Date.now();
  renameSync(`${disque}-debranche`, disque);
  const apres = await jusqua(async () => {
    const vu = await pageSoiree();
    return vu.titres.length === 3 && vu.avis.length === 0 && !vu.marques[BAL].length && vu;
  }, "the open evening page still shows the evening as it was", 30000, 100);
  console.log(`the evening page showed the change carried through after ${Date.now() - debut} ms`);
  assert.deepEqual(apres.titres, ["Un", "Deux", "Trois"]);
  assert.deepEqual(apres.puces, ["Feltanes prêtes", "Feltanes prêtes", "Feltanes prêtes"]);
  assert.deepEqual(apres.boutonAvis, []);
  assert.deepEqual(apres.marques, { [BAL]: [], [FETE]: ["Attend un disque"], [APRES_MIDI]: ["Attend un disque"], [KERMESSE]: [] });
  assert.deepEqual(lireSoiree(BAL).morceaux.map((m) => m.acte), MORCEAUX.map(([id]) => id));
  assert.equal(await session.executer("return vueCourante();"), "soiree");
  await photographier(session, "attente-soiree-apres.png");
});

test("giving up a waiting change from an evening's notice: nothing moves, the evening can be renamed", async () => {
  await cliquer(session, `${LISTE}//button[@data-soiree='${FETE}']`, "the evening Fête du village");
  await jusqua(async () => (await pageSoiree()).boutonAvis.length === 1, "the notice offers no way out", 20000);
  await cliquerBouton(session, ABANDON, "//div[contains(@class,'soiree-statut')]");
  await confirmerAbandon("Le reste de ce changement ne sera jamais fait et aucun fichier ne sera déplacé : la soirée restera telle qu’elle est maintenant.",
    "attente-abandon-soiree.png");
  assert.deepEqual(await appels("abandonner_attente"), [{ soiree: FETE }]);
  const vu = await jusqua(async () => {
    const p = await pageSoiree();
    return p.avis.length === 0 && !p.marques[FETE].length && p;
  }, "the evening still shows its waiting change", 10000);
  assert.deepEqual(vu.boutonAvis, []);
  assert.ok(existsSync(path.join(donnees, "soirees", `${FETE}.json`)));

  await renommer("//div[contains(@class,'soiree-tete')]", "Renommer la soirée", "Fête du port", "Renommer");
  await jusqua(() => lireSoiree(FETE).nom === "Fête du port", "the evening was not renamed");
});

test("the show page follows a change carried through when its disk appears, and gives one up from a refusal", async () => {
  await allerA(session, "spectacle");
  await jusqua(async () => JSON.stringify(await listeActes())
    === JSON.stringify({ "Entrée": ["Attend un disque"], Final: ["Attend un disque"] }), "the acts are not marked waiting", 20000);

  // The acts' trash comes back: « Entrée » goes there, « Final » still waits for the evenings'.
  mkdirSync(path.join(disqueCorbeille, "actes"), { recursive: true });
  const debut = Date.now();
  await jusqua(async () => JSON.stringify(await listeActes()) === JSON.stringify({ Final: ["Attend un disque"] }),
    "the show page still lists the act moved to the trash", 30000, 100);
  console.log(`the show page showed the change carried through after ${Date.now() - debut} ms`);
  assert.deepEqual(readdirSync(path.join(disqueCorbeille, "actes")), [`${ENTREE}-1700000900.json`]);

  // « Final » renamed: refused while its change waits, with the way out.
  await cliquer(session, "//*[@id='liste-actes']//button[contains(@class,'acte')][.//span[.='Final']]", "the act Final");
  await renommer("//*[@id='lecture']", "Renommer l’acte", "Grand final", "Garder");
  await jusqua(() => session.executer(`const t = document.querySelector('#message.erreur .texte-message');
    return !!t && t.textContent.startsWith(arguments[0]);`, [fr(PHRASE_ACTE)]), "the rename was not refused");
  assert.deepEqual(await appels("modifier_acte"), [{ acte: { id: FINAL, nom: "Grand final" } }]);
  await cliquer(session, "//*[@id='message']//button[contains(@class,'suite-message')]", "the way out of the refusal");
  await confirmerAbandon("Le reste de ce changement ne sera jamais fait et aucun fichier ne sera déplacé : l’acte restera tel qu’il est maintenant.",
    "attente-abandon-acte.png");
  assert.deepEqual(await appels("abandonner_attente"), [{ soiree: FETE }, { acte: FINAL }]);
  await jusqua(async () => JSON.stringify(await listeActes()) === JSON.stringify({ Final: [] }), "the act is still marked waiting", 10000);
  assert.ok(existsSync(path.join(disque, "actes", `${FINAL}.json`)));

  await renommer("//*[@id='lecture']", "Renommer l’acte", "Grand final", "Garder");
  await jusqua(() => JSON.parse(readFileSync(path.join(disque, "actes", `${FINAL}.json`), "utf8")).nom === "Grand final",
    "the act was not renamed");
  await jusqua(() => session.executer(`return [...document.querySelectorAll('#liste-actes .acte-nom')].map((n) => n.textContent).join();`)
    .then((n) => n === "Grand final"), "the list does not show the new name");
});

test("a piece removal whose evening the disk refuses halfway is kept, marked and offered to give up, then ends whole", async (t) => {
  const fichier = path.join(donnees, "soirees", `${KERMESSE}.json`);
  try {
    execFileSync("chattr", ["+i", fichier], { stdio: "ignore" });
  } catch {
    t.skip("this file system cannot make a file immutable (chattr +i): no disk refusal to stage");
    return;
  }
  try {
    await allerA(session, "soiree");
    await cliquer(session, `${LISTE}//button[@data-soiree='${KERMESSE}']`, "the evening Kermesse");
    await jusqua(async () => (await pageSoiree()).titres.join() === "Valse,Polka", "the evening Kermesse is not shown", 20000);
    await cliquer(session, "(//div[contains(concat(' ', @class, ' '), ' morceau ')])[2]//button[contains(@class,'plus-de-choix')]", "⋯ of Polka");
    await attendreFenetre(session, "Polka");
    await cliquerBouton(session, "Retirer de la soirée", FENETRE);
    await attendreFenetre(session, "Retirer « Polka » de la soirée ?");
    await cliquerBouton(session, "Retirer", FENETRE);
    await attendreFermee(session, 20000);
    // The act is in the trash, the evening file refused: the change is kept, never said done.
    const garde = fr("Cette soirée n'est changée qu'en partie : le changement est gardé et sera terminé dès que le disque "
      + "l'acceptera (Opération non permise).");
    await jusqua(() => session.executer(`const t = document.querySelector('#message.erreur .texte-message');
      return !!t && t.textContent === arguments[0] && document.querySelector('#message .suite-message').textContent === arguments[1];`,
    [garde, ABANDON]), "the page does not say the change is kept with the way out");
    assert.ok(existsSync(path.join(disqueCorbeille, "actes", `${POLKA}.json`)));
    assert.deepEqual(lireSoiree(KERMESSE).morceaux.map((m) => m.acte), [VALSE, POLKA]);
    // The mark says the disk is plugged in but refuses, with the system's reason: no plugging in
    // is asked of a disk that is there.
    const bulleRefus = fr("Un changement interrompu attend : le disque qui en contient le reste est branché mais le refuse "
      + "(Opération non permise) ; il sera terminé dès que ce disque l'acceptera, ou abandonnez ce changement.");
    const vu = await jusqua(async () => {
      const p = await pageSoiree();
      return p.marques[KERMESSE].length === 1 && p.avis.length === 1 && p.bulles[KERMESSE][0] === bulleRefus && p;
    }, "the evening is not marked waiting on a disk that refuses", 10000);
    assert.deepEqual(vu.marques[KERMESSE], ["Attend un disque"]);
    assert.ok(vu.avis[0].startsWith(fr("Cette soirée attend qu'un changement interrompu se termine : le disque qui en contient le reste est branché mais le refuse (Opération non permise)")), vu.avis[0]);
    assert.deepEqual(vu.boutonAvis, [ABANDON]);
    await photographier(session, "attente-disque-refuse.png");

    // The disk accepts again (no folder changes): the program tries again by itself and the page
    // shows the evening as it now is.
    execFileSync("chattr", ["-i", fichier]);
    const debut = Date.now();
    const fin = await jusqua(async () => {
      const p = await pageSoiree();
      return p.titres.join() === "Valse" && !p.marques[KERMESSE].length && p.avis.length === 0 && p;
    }, "the page still shows the removal waiting", 30000, 100);
    console.log(`the evening page showed the kept change ended after ${Date.now() - debut} ms`);
    assert.deepEqual(fin.boutonAvis, []);
    assert.deepEqual(lireSoiree(KERMESSE).morceaux.map((m) => m.acte), [VALSE]);
  } finally {
    execFileSync("chattr", ["-i", fichier], { stdio: "ignore" });
  }
});
