// Declaring lamps in the real window, as a user does it: a built-in PAR added at the address
// the screen proposes, then a lamp whose type the user makes in the type editor (refused with
// two pan channels, saved once fixed), whose motors start and stop from its panel. Each step
// is checked in "donnees.json" and photographed into the build folder.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  FENETRE, REGLAGES, SCENE, attendreDonnees, attendreFenetre, attendreFermee, attendreMessage, choisirOption,
  cliquer, cliquerBouton, fr, ouvrirEcran, photographier, remplir, rubrique, texte, trouver,
} from "./ecran.mjs";
import { jusqua } from "./programme.mjs";

let programme;
let session;

before(async () => {
  programme = await ouvrirEcran();
  session = programme.session;
});
after(async () => { await programme?.fermer(); });

const fenetreTexte = () => texte(session, "#fenetre .boite-contenu");
const suivantActif = () => session.executer("const b = boutonSuivant(); return b ? !b.disabled : null;");

test("a PAR added at the proposed address is written into the document", async () => {
  await photographier(session, "e2e-ecran-accueil.png");
  await cliquerBouton(session, "Ajouter ma première lampe", SCENE);
  await attendreFenetre(session, "Ajouter une lampe");
  assert.match(await fenetreTexte(), /1Son modèle2Son nom et son adresse3L’essai/);
  await photographier(session, "e2e-ecran-ajout-1.png");
  assert.equal(await suivantActif(), false, "« Continuer » waits for a choice");

  // The search narrows the cards; one click chooses, « Continuer » goes on.
  await remplir(session, `${FENETRE}//input[@type='search']`, "rgbw 8 canaux");
  await jusqua(async () => (await session.executer(
    "return [...document.querySelectorAll('#fenetre .carte-fiche[data-fiche]')].map((c) => c.dataset.fiche);")).join() === "par",
  "the search does not leave the PAR alone");
  await cliquer(session, `${FENETRE}//button[@data-fiche='par']`);
  await cliquerBouton(session, "Continuer", FENETRE);

  // Step 2: the type's short name and the first free address.
  const champNom = `${FENETRE}//input[@type='text']`;
  const champAdresse = `${FENETRE}//input[@type='number']`;
  await jusqua(async () => (await session.propriete(await trouver(session, champAdresse), "value")) === "1",
    "the address 1 is not proposed");
  assert.equal(await session.propriete(await trouver(session, champNom), "value"), "PAR LED RGBW");
  assert.equal(await texte(session, "#fenetre .ligne-adresse"), fr("Elle prend 8 canaux, de 1 à 8. Sur l’afficheur de la lampe : 001."));
  assert.ok((await fenetreTexte()).includes(fr("Modèle : PAR LED RGBW — 8 canaux")));

  // An address past the universe is refused until it fits again.
  await remplir(session, champAdresse, "506");
  await jusqua(async () => (await suivantActif()) === false, "« Ajouter la lampe » stays enabled at 506");
  assert.equal(await texte(session, "#fenetre .alerte-texte"), "L’adresse va de 1 à 505 (la lampe prend 8 canaux).");
  await remplir(session, champAdresse, "1");
  await remplir(session, champNom, "Face jardin");
  await jusqua(suivantActif, "« Ajouter la lampe » stays disabled at 1");
  await photographier(session, "e2e-ecran-ajout-2.png");
  await cliquerBouton(session, "Ajouter la lampe", FENETRE);

  // Step 3 makes it blink; the document already holds it.
  await attendreFenetre(session, "Face jardin est ajoutée");
  const d = await attendreDonnees(programme.env, (x) => x.lampes?.length === 1, "the lamp is not in donnees.json");
  const [lampe] = d.lampes;
  assert.match(lampe.id, /^l[0-9a-z]+$/);
  // The file form names the older built-in model beside the type.
  assert.deepEqual({ ...lampe, id: "" }, { id: "", nom: "Face jardin", profil: "par", modele: "par", adresse: 1 });
  assert.ok((await fenetreTexte()).includes("Elle clignote en blanc pendant quelques secondes. Si c’est bien elle, tout est bon."));
  await photographier(session, "e2e-ecran-ajout-3.png");
  await cliquerBouton(session, "Terminer", FENETRE);
  await attendreFermee(session);
  assert.equal(await session.executer("return selection;"), lampe.id);
  await jusqua(() => session.executer(
    "return [...document.querySelectorAll('#lampes .carte-lampe .carte-nom')].map((c) => c.textContent).join();").then((n) => n === "Face jardin"),
  "the lamp page shows no card for the new lamp");
});

const ligneCanal = (i) => `${FENETRE}//div[contains(@class,'lignes-canaux')]/div[${i}]`;
const resume = () => session.executer(
  "const r = document.querySelector('#fenetre .resume-fiche'); return r ? [r.textContent, r.classList.contains('souci')] : null;");
const lignesEnSouci = () => session.executer(
  "return [...document.querySelectorAll('#fenetre .lignes-canaux > .ligne-canal')].map((l) => l.classList.contains('souci'));");

test("the type editor refuses two pan channels and saves a valid type into the document", async () => {
  await cliquer(session, `${SCENE}//button[contains(@class,'carte-ajouter')]`, "the card « Ajouter une lampe »");
  await attendreFenetre(session, "Ajouter une lampe");
  await cliquer(session, `${FENETRE}//button[contains(@class,'carte-creer')]`, "the card « Ma lampe n’est pas dans la liste »");
  await attendreFenetre(session, "Créer la fiche d’une lampe");
  await jusqua(async () => (await resume())?.[0]
    === fr("4 canaux. Aucun canal n’est encore piloté : donnez à chacun son rôle d’après la notice."), "no summary of the new type");

  await remplir(session, `${FENETRE}//input[@aria-label='Nom de la fiche']`, "Lyre maison");
  await remplir(session, `${FENETRE}//input[@aria-label='Marque']`, "Atelier");
  await choisirOption(session, `${ligneCanal(1)}//select`, "Pan (gauche-droite)");
  await choisirOption(session, `${ligneCanal(2)}//select`, "Pan (gauche-droite)");
  await jusqua(async () => {
    const [t, souci] = (await resume()) ?? [];
    return souci && t === fr("Deux canaux « Pan » : une lampe n’en a qu’un. Mettez l’autre en « Fixe ».") && (await suivantActif()) === false;
  }, "the shell's refusal is not shown, or the type can still be saved");
  assert.deepEqual(await lignesEnSouci(), [true, true, false, false]);
  assert.equal(await session.propriete(await trouver(session, `${ligneCanal(2)}//input[@type='text']`), "value"), "Pan",
    "a channel not named by hand follows its role");
  await photographier(session, "e2e-ecran-fiche-refusee.png");

  await choisirOption(session, `${ligneCanal(2)}//select`, "Tilt (haut-bas)");
  await choisirOption(session, `${ligneCanal(3)}//select`, "Intensité (gradateur)");
  await jusqua(async () => {
    const [t, souci] = (await resume()) ?? [];
    return !souci && t === fr("4 canaux. Orvanel saura régler : une seule teinte (force seulement) · elle se pointe · 5 rotations.")
      && (await suivantActif()) === true;
  }, "the fixed type is not accepted");
  assert.deepEqual(await lignesEnSouci(), [false, false, false, false]);
  await photographier(session, "e2e-ecran-fiche.png");
  await cliquerBouton(session, "Enregistrer la fiche", FENETRE);
  await attendreMessage(session, "La fiche « Lyre maison » est enregistrée.");

  const d = await attendreDonnees(programme.env, (x) => x.profils?.length === 1, "the type is not in donnees.json");
  const [profil] = d.profils;
  assert.match(profil.id, /^perso-[0-9a-z]+$/);
  assert.deepEqual({ nom: profil.nom, marque: profil.marque, forme: profil.forme }, { nom: "Lyre maison", marque: "Atelier", forme: "projecteur" });
  assert.deepEqual(profil.canaux.map((c) => [c.nom, c.role, c.zone]),
    [["Pan", "pan", 0], ["Tilt", "tilt", 0], ["Intensité", "intensite", 0], ["Canal 4", "fixe", 0]]);

  // The editor came back to the first step with the new type chosen; the lamp goes after the PAR.
  await attendreFenetre(session, "Ajouter une lampe");
  await jusqua(() => session.executer(
    "const c = document.querySelector('#fenetre .carte-fiche[aria-pressed=\"true\"]'); return c && c.dataset.fiche;").then((id) => id === profil.id),
  "the new type is not chosen");
  await cliquerBouton(session, "Continuer", FENETRE);
  const champAdresse = `${FENETRE}//input[@type='number']`;
  await jusqua(async () => (await session.propriete(await trouver(session, champAdresse), "value")) === "9",
    "the first free address after the PAR (9) is not proposed");
  assert.equal(await session.propriete(await trouver(session, `${FENETRE}//input[@type='text']`), "value"), "Lyre maison");
  await cliquerBouton(session, "Ajouter la lampe", FENETRE);
  await attendreFenetre(session, "Lyre maison est ajoutée");
  await cliquerBouton(session, "Terminer", FENETRE);
  await attendreFermee(session);
  const avecLyre = await attendreDonnees(programme.env, (x) => x.lampes?.length === 2, "the second lamp is not in donnees.json");
  assert.deepEqual(avecLyre.lampes.map((l) => [l.nom, l.profil, l.adresse]), [["Face jardin", "par", 1], ["Lyre maison", profil.id, 9]]);
});

// The running rotations of a lamp as the shell reports them.
async function tournent(id) {
  const r = await session.invoke("apercu");
  return r.ok?.rotations?.[id] ?? [];
}
const bascule = (rotation) => `//aside[@id='panneau']//button[@data-rotation='${rotation}']`;
const presse = (rotation) => session.executer(
  "const b = document.querySelector(`#panneau button[data-rotation='${arguments[0]}']`); return b && b.getAttribute('aria-pressed');",
  [rotation]);

test("the motors of the new lamp start and stop from its panel", async () => {
  const id = await session.executer("return selection;");
  assert.equal(await session.executer("return lampesDeclarees().find((l) => l.id === selection).nom;"), "Lyre maison");
  await trouver(session, bascule("gaucheDroite"), "the motors section of the panel");
  const panneau = await session.executer(
    "return [...document.querySelectorAll('#panneau .section h3')].map((h) => h.textContent);");
  assert.ok(panneau.includes("Moteurs"), panneau.join());
  await photographier(session, "e2e-ecran-moteurs.png");

  await cliquer(session, bascule("gaucheDroite"));
  await jusqua(async () => (await presse("gaucheDroite")) === "true" && (await tournent(id)).join() === "gaucheDroite",
    "the motor does not run");
  // A figure stops the position motors it uses.
  await cliquer(session, bascule("cercle"));
  await jusqua(async () => (await presse("gaucheDroite")) === "false" && (await presse("cercle")) === "true"
    && (await tournent(id)).join() === "cercle", "the circle did not take over from the motor");
  await photographier(session, "e2e-ecran-moteurs-cercle.png");
  await cliquer(session, bascule("cercle"));
  await jusqua(async () => (await tournent(id)).length === 0 && (await presse("cercle")) === "false", "the circle did not stop");
});

test("the settings page lists the new type and opens it for changes", async () => {
  await rubrique(session, "Mes lampes");
  assert.equal(await texte(session, "#reglages .compte-canaux"), "12 canaux pris sur 512");
  const fiches = await session.executer(
    "return [...document.querySelectorAll('#reglages .icone-fiche')].map((i) => i.parentElement.querySelector('.ligne-noms').textContent);");
  assert.deepEqual(fiches, ["Lyre maisonAtelier"]);
  await photographier(session, "e2e-ecran-reglages-fiches.png");
  await cliquer(session, `${REGLAGES}//div[contains(@class,'ligne-reglages')][.//strong[.='Lyre maison']]//button[normalize-space(.)='Modifier']`);
  await attendreFenetre(session, "Modifier la fiche");
  assert.ok((await fenetreTexte()).includes(fr("Cette fiche sert à Lyre maison : elle suivra vos changements.")));
  assert.equal(await session.propriete(await trouver(session, `${FENETRE}//input[@aria-label='Nom de la fiche']`), "value"), "Lyre maison");
  await photographier(session, "e2e-ecran-fiche-modifier.png");
  await cliquerBouton(session, "Annuler", FENETRE);
  await attendreFermee(session);
});

test("from the settings page a lamp is changed, tried, removed and put back", async () => {
  await rubrique(session, "Mes lampes");
  const ligne = (nom) => `${REGLAGES}//div[contains(@class,'ligne-reglages')][.//strong[.='${nom}']]`;

  // Two identical lamps on the PAR's address: one lamp for the box, two on the plan.
  await cliquer(session, `${ligne("Face jardin")}//button[@aria-label='Modifier Face jardin']`);
  await attendreFenetre(session, "Modifier Face jardin");
  await cliquer(session, `${FENETRE}//button[@aria-label='Une lampe identique de plus']`);
  await jusqua(async () => (await texte(session, "#fenetre .compte-copies")) === "2", "the copies did not go to 2");
  await photographier(session, "e2e-ecran-modifier-lampe.png");
  await cliquerBouton(session, "Enregistrer", FENETRE);
  await attendreMessage(session, "Face jardin est enregistrée.");
  let d = await attendreDonnees(programme.env, (x) => x.lampes?.[0]?.exemplaires === 2, "the copies are not in donnees.json");
  assert.equal(await texte(session, "#reglages .compte-canaux"), "12 canaux pris sur 512");

  await cliquer(session, `${ligne("Face jardin")}//button[normalize-space(.)='Essayer']`);
  await attendreFenetre(session, "Essayer Face jardin");
  assert.deepEqual(await session.executer("return [...document.querySelectorAll('#fenetre .curseur label > span:first-child')].map((s) => s.textContent);"),
    ["001 · Intensité", "002 · Rouge", "003 · Vert", "004 · Bleu", "005 · Blanc", "006 · Stroboscope", "007 · Effet", "008 · Vitesse d’effet"]);
  await photographier(session, "e2e-ecran-essai-lampe.png");
  await cliquerBouton(session, "Arrêter l’essai", FENETRE);
  await attendreFermee(session);

  await cliquer(session, `${ligne("Face jardin")}//button[@aria-label='Retirer Face jardin']`);
  await attendreFenetre(session, "Retirer Face jardin ?");
  await photographier(session, "e2e-ecran-retirer-lampe.png");
  await cliquerBouton(session, "Retirer", FENETRE);
  await attendreMessage(session, "Face jardin est retirée.");
  d = await attendreDonnees(programme.env, (x) => x.lampesRetirees?.length === 1, "the removed lamp is not in donnees.json");
  assert.deepEqual([d.lampes.map((l) => l.nom), d.lampesRetirees.map((l) => l.nom)], [["Lyre maison"], ["Face jardin"]]);
  await photographier(session, "e2e-ecran-reglages-retirees.png");

  await cliquerBouton(session, "Remettre Face jardin", REGLAGES);
  await attendreMessage(session, "Face jardin est de retour.");
  d = await attendreDonnees(programme.env, (x) => x.lampes?.length === 2, "the lamp did not come back into donnees.json");
  assert.deepEqual([d.lampes.map((l) => l.nom), d.lampesRetirees ?? []], [["Lyre maison", "Face jardin"], []]);
});
