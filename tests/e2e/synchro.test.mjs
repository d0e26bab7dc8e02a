// The synchro in the real window: a room of a colour projector, a moving head with a colour
// wheel and a bar, two musics made with sox, hand-made acts composed in the track editor. The
// page's bridge calls are recorded (and some held) by wrapping its `invoke` from WebDriver.
// Covered: the one probe, the warning on an act with lights, "Poser les feltanes" as one
// change that one undo removes, the choices kept in the document, "Essayer d'autres
// couleurs", the wait on an uncached music, the lanes that stay, frozen lanes, "Mes couleurs",
// the movements box, and the shell without the command (in a frame whose bridge refuses it).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import {
  FENETRE, attendreDonnees, attendreFenetre, attendreFermee, attendreMessage, cliquer, cliquerBouton, fr, messagesVus, ouvrirEcran,
  photographier, remplir, choisirOption, tailleFenetre, titreFenetre,
} from "./ecran.mjs";
import { jusqua } from "./programme.mjs";
import { demarrerPulsePret, dossierDonnees, essaiAvec } from "./salle.mjs";

const UI = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../ui");
const allume = (couleur) => ({ allumee: true, couleur, force: 100 });
const DOCUMENT = {
  version: 2,
  lampes: [
    { id: "face", nom: "Face <b>jardin</b>", profil: "rgb3", modele: "rgb3", adresse: 1 },
    { id: "lyre", nom: "Lyre cour", profil: "lyre", modele: "lyre", adresse: 10 },
    { id: "barre", nom: "Barre du fond", profil: "barre4", modele: "barre4", adresse: 30 },
  ],
  scene: { face: allume([255, 120, 0, 0]), lyre: allume([255, 0, 0, 0]), barre: allume([0, 0, 255, 0]) },
  couleurs: [{ nom: "Mon vert", couleur: [10, 200, 30, 0] }, { nom: "Rouge bis", couleur: [255, 0, 0, 0] }],
  general: 100.0,
};

let programme;
let session;
let essai;
let donnees;
let pulse;

before(async () => {
  essai = essaiAvec({ "donnees.json": JSON.stringify(DOCUMENT) });
  donnees = dossierDonnees(essai);
  const musiques = path.join(donnees, "musiques");
  mkdirSync(musiques, { recursive: true });
  // Clicks at 120 beats a minute over silence: 30 s, and 40 minutes for a long analysis.
  const battement = path.join(essai.racine, "battement.wav");
  execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", battement, "synth", "0.02", "sine", "1500", "fade", "0", "0.02",
    "0.015", "pad", "0", "0.48"]);
  execFileSync("sox", [battement, path.join(musiques, "Valse.wav"), "repeat", "59"]);
  execFileSync("sox", [battement, path.join(musiques, "Longue.flac"), "repeat", "4799"]);
  // The acts open on a sound server of their own (a null sink).
  pulse = await demarrerPulsePret(essai.racine);
  essai.env.PULSE_SERVER = pulse.serveur;
  programme = await ouvrirEcran({}, { essai });
  session = programme.session;
  await session.delaiScripts(300000);
  // Every command the page sends is recorded with its arguments and its answer; a command
  // named in window.__bloquer never reaches the shell (its promise never settles). The
  // handlers the page registers for events are kept, so that a test can call them.
  await session.executer(`
    window.__appels = [];
    window.__ecoutes = [];
    const vrai = invoke;
    window.invoke = (nom, args) => {
      const appel = { nom, args: JSON.parse(JSON.stringify(args || {})), fin: null, reponse: undefined, erreur: undefined };
      if (nom !== 'apercu') window.__appels.push(appel);
      if (window.__bloquer && window.__bloquer[nom]) return new Promise(() => {});
      const r = vrai(nom, args);
      r.then((x) => { appel.reponse = x; appel.fin = performance.now(); }, (e) => { appel.erreur = String(e); appel.fin = performance.now(); });
      return r;
    };
    const ecouter = listen;
    window.listen = (evenement, gestionnaire) => { window.__ecoutes.push([evenement, gestionnaire]); return ecouter(evenement, gestionnaire); };`);
});

after(async () => {
  await programme?.fermer();
  pulse?.processus.kill("SIGTERM");
});

const appels = (nom) => session.executer("return window.__appels.filter((a) => a.nom === arguments[0]);", [nom]);
const viderAppels = () => session.executer("window.__appels = [];");
const page = (corps, args = [], delai = 60000) => session.executerAsync(
  `const fin = arguments[arguments.length - 1]; (async () => { ${corps} })().then(fin, (e) => fin({ erreur: String(e) }));`, args, delai);
const lireActe = (id) => JSON.parse(readFileSync(path.join(donnees, "actes", `${id}.json`), "utf8"));
const lireBlocs = (id) => {
  const f = path.join(donnees, "actes", `${id}.blocs`);
  return existsSync(f) ? JSON.parse(readFileSync(f, "utf8")) : { voies: [] };
};
const texteBouton = (mot) => session.executer(
  `return [...document.querySelectorAll('#fenetre .boite-boutons button')].map((b) => b.textContent);`).then((l) => l.includes(fr(mot)));
const boutonsFenetre = () => session.executer("return [...document.querySelectorAll('#fenetre .boite-boutons button')].map((b) => b.textContent);");

// A hand-made act on a music, opened in the track editor.
async function acteOuvert(nom, musique) {
  const r = await page(`const a = await invoke('creer_acte', { nom: arguments[0], musique: arguments[1] });
    await chargerActes(); await preparer(a.id); if (!composition) await basculerComposition(); return a.id;`, [nom, musique]);
  assert.equal(typeof r, "string", JSON.stringify(r));
  await jusqua(() => session.executer("return !!document.querySelector('.frise') && acteChoisi && acteChoisi.id === arguments[0];", [r]),
    "the track editor did not open");
  return r;
}

async function ouvrirSynchro() {
  await cliquer(session, "//div[contains(@class,'frise-outils')]//button[contains(@class,'frise-synchro')]", "the editor's Synchro button");
  await attendreFenetre(session, "Synchro");
}

const sansEtat = (a) => JSON.stringify({ reperes: a.reperes, voies: a.voies });

let idA;
let avantSynchro;
let proposition;

test("one probe only, answered with a refusal, shows the editor's Synchro button", async () => {
  await tailleFenetre(programme, 1280, 760);
  // This shell always sends the kept choice with the document, which tells the page that it
  // has the synchro; without that key (a shell that predates it) the page must ask once.
  assert.equal(await session.executer("const had = 'synchro' in D; delete D.synchro; return had;"), true);
  await cliquer(session, "//nav[contains(@class,'rail')]//button[@data-vue='spectacle']", "the show page");
  const sondes = await jusqua(async () => {
    const l = await appels("proposer_synchro");
    return l.length && l[0].fin ? l : null;
  }, "no probe was sent");
  assert.equal(sondes.length, 1);
  assert.deepEqual(sondes[0].args, { id: "", choix: { style: "chaleureux", couleurs: [], intensite: "normale", mouvements: true, sans: [], variante: 0 } });
  assert.equal(sondes[0].erreur, "Cet acte est introuvable.");
  idA = await acteOuvert("Valse du soir", "Valse.wav");
  assert.equal(await session.executer("return [Synchro.disponible(), Synchro.disponible()].join();"), "true,true");
  const bouton = await session.executer("const b = document.querySelector('.frise-synchro'); return [b.hidden, b.disabled, b.getClientRects().length > 0];");
  assert.deepEqual(bouton, [false, false, true]);
  assert.equal((await appels("proposer_synchro")).length, 1, "one probe only");
  assert.ok(!existsSync(path.join(donnees, "actes", `${idA}.blocs`)) || lireBlocs(idA).voies.length === 0, "the probe wrote nothing");
});

test("the warning of lights already laid shows on an act with lights, not on an empty one", async () => {
  await ouvrirSynchro();
  assert.equal(await session.executer("return document.querySelector('#fenetre .avertissement');"), null);
  assert.equal(await session.executer("return document.activeElement && document.activeElement.textContent;"), fr("Poser les feltanes"));
  assert.deepEqual(await boutonsFenetre(), ["Annuler", "Poser les feltanes"]);
  await photographier(session, "synchro-chaleureux-1280.png");
  await cliquerBouton(session, "Annuler", FENETRE);
  await attendreFermee(session);

  // Lights before the synchro: a cue mark, the projector's lane (replaced), a muted lane of the
  // moving head, a lane of two lamps and a lane of a lamp that left the room.
  const bloc = (id, debut) => ({ id, nom: "", debut, duree: 2, reglage: allume([0, 0, 255, 0]), arrivee: 0, depart: 0, boutons: [] });
  const r = await page(`return await changerActe((a) => {
      a.reperes = [{ t: 1, nom: 'Avant', scene: { face: ${JSON.stringify(allume([0, 255, 0, 0]))} }, fondu: 0.5 }];
      a.voies = [
        { id: 'v-face', nom: 'Face', lampes: ['face'], muette: false, blocs: [${JSON.stringify(bloc("b-face", 3))}] },
        { id: 'v-lyre', nom: 'Lyre muette', lampes: ['lyre'], muette: true, blocs: [${JSON.stringify(bloc("b-lyre", 4))}] },
        { id: 'v-deux', nom: 'Deux lampes', lampes: ['face', 'barre'], muette: false, blocs: [${JSON.stringify(bloc("b-deux", 5))}] },
        { id: 'v-partie', nom: 'Partie', lampes: ['partie'], muette: false, blocs: [${JSON.stringify(bloc("b-partie", 6))}] },
      ];
    });`);
  assert.equal(r, true);
  avantSynchro = await session.executer("return JSON.parse(JSON.stringify(acteChoisi));");
  assert.deepEqual(avantSynchro.voies.map((v) => v.id), ["v-face", "v-lyre", "v-deux", "v-partie"]);
  await ouvrirSynchro();
  assert.equal(await session.executer("return document.querySelector('#fenetre .avertissement').textContent;"),
    fr("Les feltanes déjà posées sur cet acte seront remplacées. « Annuler » vous les rendra."));
});

test("« Poser les feltanes » lays marks and lanes in one modifier_acte, keeps the choice, and one undo restores the act", async () => {
  // Fête, Forte, the bar left alone.
  await cliquer(session, `${FENETRE}//button[contains(@class,'synchro-carte')][.//span[.='${fr("Fête")}']]`, "the card Fête");
  await cliquer(session, `${FENETRE}//button[contains(@class,'synchro-carte')][.//span[.='Forte']]`, "the card Forte");
  await photographier(session, "synchro-fete-1280.png");
  await cliquer(session, `${FENETRE}//details[contains(@class,'synchro-plis')]/summary`, "the lamps fold");
  await cliquer(session, `${FENETRE}//details[contains(@class,'synchro-plis')]//button[.='Barre du fond']`, "the bar's button");
  // The lamp's name is shown as text, never read as markup.
  assert.deepEqual(await session.executer(`return [...document.querySelectorAll('#fenetre .synchro-plis button')].map((b) => b.textContent);`),
    ["Face <b>jardin</b>", "Lyre cour", "Barre du fond"]);
  await photographier(session, "synchro-lampes-1280.png");
  const historique = await session.executer("return historique.length;");
  await viderAppels();
  await cliquerBouton(session, "Poser les feltanes", FENETRE);
  await attendreFermee(session, 120000);
  const [demande] = await appels("proposer_synchro");
  assert.deepEqual(demande.args, { id: idA, choix: { style: "fete", couleurs: [], intensite: "forte", mouvements: true, sans: ["barre"], variante: 0 } });
  proposition = demande.reponse;
  assert.ok(proposition.reperes.length > 0 && proposition.voies.length > 0, JSON.stringify(proposition).slice(0, 300));
  const modifs = await appels("modifier_acte");
  assert.equal(modifs.length, 1, "one modifier_acte");
  const envoye = modifs[0].args.acte;
  assert.deepEqual(envoye.reperes, proposition.reperes);
  const ids = envoye.voies.map((v) => v.id);
  const n = proposition.voies.length;
  assert.deepEqual(ids.slice(n), ["v-lyre", "v-deux", "v-partie"], "the lanes that cannot be replaced stay after the proposed ones");
  assert.deepEqual(envoye.voies.slice(0, n).map((v) => v.lampes), proposition.voies.map((v) => v.lampes));
  assert.ok(!envoye.voies.some((v) => v.blocs.some((b) => b.id === "b-face")), "the projector's own lane is replaced");
  assert.equal(await session.executer("return historique.length;"), historique + 1, "one undo entry");
  // The act's files hold them.
  assert.equal(lireActe(idA).reperes.length, proposition.reperes.length);
  // (The shell keeps no lane that has neither a block nor its mute.)
  assert.deepEqual(lireBlocs(idA).voies.map((v) => v.id), envoye.voies.filter((v) => v.blocs.length || v.muette).map((v) => v.id));

  const noms = { lente: "lente", moderee: "modérée", dansante: "dansante", rapide: "rapide" };
  const r = proposition.resume;
  const phrase = r.battue === false
    ? "Synchro faite : cette musique n'a pas de rythme bien marqué. Les feltanes suivent ses passages calmes et forts, sans battre la mesure."
    : `Synchro faite : musique ${noms[r.caractere] ?? "modérée"}, ${r.passages.length} ${r.passages.length > 1 ? "passages repérés" : "passage repéré"}. Retouchez ce que vous voulez ; « Annuler » enlève tout.`;
  await attendreMessage(session, phrase);
  await photographier(session, "synchro-faite-1280.png");
  const doc = await attendreDonnees(essai.env, (d) => d.synchro, "the choice never reached donnees.json", 10000);
  assert.deepEqual(doc.synchro, { style: "fete", couleurs: [], intensite: "forte", mouvements: true, sans: ["barre"], variante: 0 });

  // One undo, with the editor's button.
  await cliquerBouton(session, "Annuler", "//div[contains(@class,'frise-outils')]");
  await jusqua(() => session.executer("return historique.length;").then((h) => h === historique), "the undo did not happen");
  assert.equal(sansEtat(await session.executer("return acteChoisi;")), sansEtat(avantSynchro));
  await jusqua(() => lireBlocs(idA).voies.map((v) => v.id).join() === "v-face,v-lyre,v-deux,v-partie", "the lanes file after the undo");
  assert.deepEqual(lireActe(idA).reperes.map((m) => m.nom), ["Avant"]);
  // And again, for the next tests.
  await cliquerBouton(session, "Rétablir", "//div[contains(@class,'frise-outils')]");
  await jusqua(() => lireActe(idA).reperes.length === proposition.reperes.length, "the redo did not happen");
});

test("« Essayer d'autres couleurs » after a synchro on this act asks variante + 1 each time, and is gone once the editor reopens", async () => {
  await ouvrirSynchro();
  assert.deepEqual(await boutonsFenetre(), ["Annuler", fr("Essayer d'autres couleurs"), "Poser les feltanes"]);
  // The window starts from the kept choices.
  assert.equal(await session.executer(`return document.querySelector('#fenetre .synchro-styles [aria-pressed="true"]').textContent.startsWith('Fête');`), true);
  for (const variante of [1, 2]) {
    await viderAppels();
    await cliquerBouton(session, "Essayer d'autres couleurs", FENETRE);
    await attendreFermee(session, 120000);
    const [demande] = await appels("proposer_synchro");
    assert.equal(demande.args.choix.variante, variante);
    assert.equal((await appels("modifier_acte")).length <= 1, true);
    await attendreDonnees(essai.env, (d) => d.synchro && d.synchro.variante === variante, `the kept variante ${variante}`);
    await ouvrirSynchro();
    assert.ok(await texteBouton("Essayer d'autres couleurs"));
  }
  // "Poser les feltanes" still asks variante 0.
  await viderAppels();
  await cliquerBouton(session, "Poser les feltanes", FENETRE);
  await attendreFermee(session, 120000);
  assert.equal((await appels("proposer_synchro"))[0].args.choix.variante, 0);
  // The editor closed and opened again: no other colours offered.
  await cliquerBouton(session, "J'ai fini de composer");
  await jusqua(() => session.executer("return !document.querySelector('.frise');"), "the editor did not close");
  await page("if (!composition) await basculerComposition();");
  await jusqua(() => session.executer("return !!document.querySelector('.frise');"), "the editor did not reopen");
  await ouvrirSynchro();
  assert.deepEqual(await boutonsFenetre(), ["Annuler", "Poser les feltanes"]);
  await cliquerBouton(session, "Annuler", FENETRE);
  await attendreFermee(session);
});

test("« Mes couleurs »: one colour asks for 2 to 4 and sends nothing, a fifth is refused; the movements box follows the lamps", async () => {
  await ouvrirSynchro();
  await cliquer(session, `${FENETRE}//button[contains(@class,'synchro-carte')][.//span[.='Mes couleurs']]`, "the card Mes couleurs");
  const palette = await session.executer("return [...document.querySelectorAll('#fenetre .synchro-couleurs button')].map((b) => b.textContent);");
  // The named colours, then the kept ones whose colour is not already there.
  assert.equal(palette.length, 14);
  assert.deepEqual(palette.slice(-2), ["Blanc", "Mon vert"]);
  const couleur = (nom) => `${FENETRE}//div[contains(@class,'synchro-couleurs')]/button[.='${nom}']`;
  await cliquer(session, couleur("Rouge"), "Rouge");
  await viderAppels();
  await cliquerBouton(session, "Poser les feltanes", FENETRE);
  await jusqua(() => session.executer("const z = document.querySelector('#fenetre .boite-message.erreur'); return z && z.textContent;")
    .then((t) => t === fr("Choisissez de 2 à 4 couleurs.")), "the error in the window");
  assert.equal(await titreFenetre(session), "Synchro");
  assert.deepEqual(await appels("proposer_synchro"), []);
  for (const nom of ["Bleu", "Violet", "Mon vert"]) await cliquer(session, couleur(nom), nom);
  await cliquer(session, couleur("Cyan"), "Cyan");
  assert.deepEqual(await session.executer("const z = document.querySelector('#fenetre .boite-message'); return [z.textContent, z.classList.contains('erreur')];"),
    [fr("Choisissez de 2 à 4 couleurs."), false]);
  assert.equal(await session.executer(`return document.querySelectorAll('#fenetre .synchro-couleurs [aria-pressed="true"]').length;`), 4);
  // The dots take their colour from the script, through the element's style.
  assert.equal(await session.executer(`return [...document.querySelectorAll('#fenetre .synchro-couleurs button')].find((b) => b.textContent === 'Mon vert').querySelector('.synchro-rond').style.backgroundColor;`),
    "rgb(10, 200, 30)");
  assert.equal(await session.executer("return !!document.querySelector('#fenetre .synchro-case input[type=checkbox]');"), true);
  await photographier(session, "synchro-mes-couleurs-1280.png");
  await cliquer(session, `${FENETRE}//button[contains(@class,'synchro-carte')][.//span[.='${fr("Élégant")}']]`, "the card Élégant");
  await photographier(session, "synchro-elegant-1280.png");
  await cliquerBouton(session, "Annuler", FENETRE);
  await attendreFermee(session);
  // Without a lamp that can be aimed: no movements box.
  await session.executer("ouvrirChoixSynchro({ choix: null, lampes: D.lampes.filter((l) => l.id !== 'lyre'), quandValide: () => true });");
  await attendreFenetre(session, "Synchro");
  assert.equal(await session.executer("return document.querySelector('#fenetre .synchro-case');"), null);
  await cliquerBouton(session, "Annuler", FENETRE);
  await attendreFermee(session);
});

test("the wait on an uncached music shows the percentage; another music's event changes nothing; closing applies nothing", async () => {
  // The editor's own analysis is held back, so that the synchro's analysis runs from scratch.
  await session.executer("window.__bloquer = { analyser_musique: true };");
  const idB = await acteOuvert("Longue soirée", "Longue.flac");
  await ouvrirSynchro();
  const historique = await session.executer("return historique.length;");
  const faites = (await messagesVus(session)).filter((m) => m.startsWith("Synchro faite")).length;
  await viderAppels();
  await cliquerBouton(session, "Poser les feltanes", FENETRE);
  let vu = null;
  const attente = await jusqua(async () => {
    const t = await session.executer("const b = document.querySelector('#fenetre .boite-boutons .principal'); return b && b.disabled && b.textContent;");
    vu = t;
    return /^Orvanel écoute la musique… \d+ %$/.test(t || "") ? t : null;
  }, "the button never showed the percentage", 60000, 20).catch(async (e) => {
    throw new Error(`${e.message}; shown: ${vu}; calls: ${JSON.stringify(await appels("proposer_synchro"))}; `
      + `events: ${await session.executer("return window.__ecoutes.map(([e]) => e).join();")}`);
  });
  assert.match(attente, /^Orvanel écoute la musique… \d+ %$/);
  assert.equal(await session.executer("return Synchro.occupee(acteChoisi.id) && document.querySelector('.frise-synchro').disabled;"), true);
  // The status line: the editor's own analysis of this music (held back here) comes first.
  assert.match(await session.executer("return document.querySelector('.frise-statut').textContent;"), /^Orvanel écoute la musique/);
  // An event of another music, through the handler the page registered.
  const autre = await session.executer(`const h = window.__ecoutes.filter(([e]) => e === 'analyse').map(([, h]) => h);
    const b = document.querySelector('#fenetre .boite-boutons .principal');
    const avant = Synchro.texteAttente();
    for (const f of h) f({ musique: 'Valse.wav', avancement: 0.999 });
    return [h.length > 0, avant === Synchro.texteAttente(), !b.textContent.includes('100 %')];`);
  assert.deepEqual(autre, [true, true, true]);
  await photographier(session, "synchro-attente-1280.png");
  await tailleFenetre(programme, 1024, 620);
  await photographier(session, "synchro-attente-1024.png");
  await tailleFenetre(programme, 1280, 760);
  assert.equal(await titreFenetre(session), "Synchro", "the proposal came before the window was closed");
  await cliquerBouton(session, "Annuler", FENETRE);
  await attendreFermee(session);
  const [demande] = await jusqua(async () => {
    const l = await appels("proposer_synchro");
    return l.length && l[0].fin ? l : null;
  }, "the proposal never came", 240000, 250);
  assert.ok(demande.reponse, demande.erreur);
  await jusqua(() => session.executer("return !Synchro.occupee();"), "the synchro stayed in progress");
  assert.deepEqual(await appels("modifier_acte"), []);
  assert.equal(await session.executer("return historique.length;"), historique);
  assert.equal((await messagesVus(session)).filter((m) => m.startsWith("Synchro faite")).length, faites, "nothing said");
  assert.equal(lireActe(idB).reperes.length, 0);
  await session.executer("delete window.__bloquer;");
});

test("on an act whose lanes are of a newer format, only the cue marks are sent", async () => {
  const actes = path.join(donnees, "actes");
  writeFileSync(path.join(actes, "futur.json"), JSON.stringify({
    id: "futur", nom: "Futur", musique: "Valse.wav", chansons: [], fin: 0, duree: 30, reperes: [], aLaMain: true,
  }, null, 2));
  const blocs = JSON.stringify({
    format: 2,
    voies: [{ id: "v-face", nom: "Face", lampes: ["face"], muette: false,
      blocs: [{ id: "b1", debut: 1, duree: 2, nom: "", reglage: allume([0, 0, 255, 0]), arrivee: 0, depart: 0, boutons: [] }] }],
  }, null, 2);
  writeFileSync(path.join(actes, "futur.blocs"), blocs);
  await page("await chargerActes(); await preparer('futur'); if (!composition) await basculerComposition();");
  await jusqua(() => session.executer("return !!document.querySelector('.frise') && acteChoisi.id === 'futur' && acteChoisi.voiesModifiables === false;"),
    "the editor of the newer act");
  await ouvrirSynchro();
  await viderAppels();
  await cliquerBouton(session, "Poser les feltanes", FENETRE);
  await attendreFermee(session, 120000);
  const modifs = await jusqua(() => appels("modifier_acte").then((l) => l.length && l), "no modifier_acte");
  assert.ok(modifs[0].args.acte.reperes.length > 0);
  assert.ok(!("voies" in modifs[0].args.acte), "no lanes sent");
  assert.equal(readFileSync(path.join(actes, "futur.blocs"), "utf8"), blocs);
  await jusqua(() => lireActe("futur").reperes.length > 0, "the cue marks in the act file");
});

test("the act-creation window carries the folded choices, starting from the kept ones, and lays lights on the new act", async () => {
  await page("if (composition) await basculerComposition();");
  await jusqua(() => session.executer("return !document.querySelector('.frise');"), "the editor did not close");
  await cliquerBouton(session, "+ Créer un acte");
  await attendreFenetre(session, "Créer un acte");
  await remplir(session, `${FENETRE}//input[@type='text']`, "Bal synchro");
  await choisirOption(session, `${FENETRE}//select`, "Valse");
  assert.equal(await session.executer("return document.querySelector('#fenetre .pli-synchro').previousElementSibling.querySelector('input').checked;"), true);
  await cliquer(session, `${FENETRE}//details[contains(@class,'pli-synchro')]/summary`, "the fold of the choices");
  assert.equal(await session.executer(`return document.querySelector('#fenetre .synchro-styles [aria-pressed="true"]').textContent.startsWith('Fête');`), true);
  await photographier(session, "synchro-creation-1280.png");
  const faites = (await messagesVus(session)).filter((m) => m.startsWith("Synchro faite")).length;
  await viderAppels();
  await cliquerBouton(session, "Créer l'acte", FENETRE);
  await jusqua(async () => (await messagesVus(session)).filter((m) => m.startsWith("Synchro faite")).length > faites, "no synchro after the creation", 120000);
  const [demande] = await appels("proposer_synchro");
  const id = await session.executer("return acteChoisi.id;");
  assert.equal(demande.args.id, id);
  assert.equal(demande.args.choix.style, "fete");
  assert.ok(lireActe(id).reperes.length > 0);
});

test("screenshots at 1024 × 620: the window fits, the bar of buttons stays in sight, no toolbar covers the Synchro button", async () => {
  await page(`await preparer(arguments[0]); if (!composition) await basculerComposition();`, [idA]);
  await tailleFenetre(programme, 1024, 620);
  await jusqua(() => session.executer("return !!document.querySelector('.frise-synchro');"), "the editor");
  await photographier(session, "synchro-frise-1024.png");
  const couvert = await session.executer(`const b = document.querySelector('.frise-synchro'); const r = b.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    return [r.right <= innerWidth && r.bottom <= innerHeight && r.width > 0, b.contains(document.elementFromPoint(x, y))];`);
  assert.deepEqual(couvert, [true, true]);
  await ouvrirSynchro();
  await cliquer(session, `${FENETRE}//button[contains(@class,'synchro-carte')][.//span[.='Mes couleurs']]`, "the card Mes couleurs");
  // The window scrolls under its button bar, as the user scrolls it with the wheel.
  await session.executer("document.querySelector('#fenetre .synchro-plis > summary').scrollIntoView({ block: 'center' });");
  // The fold starts open when the kept choice leaves a lamp alone.
  if (!(await session.executer("return document.querySelector('#fenetre .synchro-plis').open;"))) {
    await cliquer(session, `${FENETRE}//details[contains(@class,'synchro-plis')]/summary`, "the lamps fold");
  }
  const boite = await session.executer(`const b = document.querySelector('#fenetre .boite').getBoundingClientRect();
    const p = document.querySelector('#fenetre .boite-boutons .principal').getBoundingClientRect();
    return [b.top >= 0, b.bottom <= innerHeight, b.left >= 0, b.right <= innerWidth, p.bottom <= innerHeight, p.top >= b.top];`);
  assert.deepEqual(boite, [true, true, true, true, true, true]);
  await photographier(session, "synchro-mes-couleurs-1024.png");
  await session.executer("document.querySelector('#fenetre .synchro-styles').scrollIntoView({ block: 'center' });");
  await cliquer(session, `${FENETRE}//button[contains(@class,'synchro-carte')][.//span[.='Chaleureux']]`, "the card Chaleureux");
  const faites = (await messagesVus(session)).filter((m) => m.startsWith("Synchro faite")).length;
  await cliquerBouton(session, "Poser les feltanes", FENETRE);
  await attendreFermee(session, 120000);
  await jusqua(async () => (await messagesVus(session)).filter((m) => m.startsWith("Synchro faite")).length > faites, "no success message");
  await photographier(session, "synchro-faite-1024.png");
  await tailleFenetre(programme, 1280, 760);
});

test("a shell without proposer_synchro: the probe fails, the editor's button and the creation window's synchro part are absent", async () => {
  // The screen's files in a frame in front of the page, whose bridge refuses proposer_synchro as
  // a shell without it does, passes every other call, and hides the kept choice so that the
  // frame must probe.
  const pret = await session.executerAsync(
    `const [html, fin] = arguments;
     const appels = [];
     window.__appelsCadre = appels;
     const pont = {
       invoke: (nom, args) => {
         if (nom !== 'apercu') appels.push(nom);
         if (nom === 'proposer_synchro') return Promise.reject('Command proposer_synchro not found');
         const r = window.coquille.invoke(nom, args);
         return nom === 'donnees' ? r.then((d) => { delete d.synchro; return d; }) : r;
       },
       listen: () => Promise.resolve(() => {}),
     };
     const cadre = document.createElement('iframe');
     cadre.id = 'cadre-essai';
     cadre.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh;border:0;z-index:1000';
     document.body.appendChild(cadre);
     const w = cadre.contentWindow;
     w.coquille = pont;
     const d = cadre.contentDocument;
     d.open();
     d.write(html);
     d.close();
     fin(w.coquille === pont);`, [readFileSync(path.join(UI, "index.html"), "utf8")]);
  assert.equal(pret, true);
  const cadre = (corps, args = []) => session.executerAsync(
    `const fin = arguments[arguments.length - 1]; const w = document.getElementById('cadre-essai').contentWindow;
     Promise.resolve((${corps})(w, w.document, ...arguments)).then(fin, (e) => fin({ erreur: String(e) }));`, args);
  await jusqua(() => cadre("(w) => w.documentPret && w.documentPret()"), "the frame did not start", 60000);
  await cadre("(w, d) => d.querySelector('.rail-lien[data-vue=\"spectacle\"]').click()");
  await jusqua(() => session.executer("return window.__appelsCadre.includes('proposer_synchro');"), "the frame sent no probe");
  // The creation window: no synchro part.
  await cadre("(w, d) => w.creerActe()");
  await jusqua(() => cadre("(w, d) => d.querySelector('#fenetre .boite h2') && d.querySelector('#fenetre .boite h2').textContent"), "the creation window");
  assert.equal(await cadre("(w, d) => !!d.querySelector('#fenetre .pli-synchro, #fenetre .synchro-choix')"), false);
  await cadre("(w) => w.fermerFenetre()");
  // The editor on the act: its Synchro button hidden.
  // The act has lights: it opens on its play panel, and one toggle opens the editor.
  await cadre(`(w) => w.preparer(${JSON.stringify(idA)}).then(() => w.basculerComposition())`);
  await jusqua(() => cadre("(w, d) => !!d.querySelector('.frise-synchro')"), "the frame's editor");
  assert.equal(await cadre("(w, d) => d.querySelector('.frise-synchro').hidden"), true);
  assert.deepEqual((await session.executer("return window.__appelsCadre;")).filter((n) => n === "proposer_synchro"), ["proposer_synchro"]);
  await session.executer("document.getElementById('cadre-essai').remove();");
});
