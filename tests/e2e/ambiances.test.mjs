// The ambiances dock in the real window, for a room of two declared lamps: the starting
// ambiances fetched with one button (asked twice by a double click, they come once and the
// screen says they are already there), one launched with a click, the scene kept under a
// name, and one put in the trash and found in the settings page.
import assert from "node:assert/strict";
import { copyFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import {
  FENETRE, REGLAGES, SCENE, attendreDonnees, attendreFenetre, attendreFermee, attendreMessage, cliquer,
  cliquerBouton, cliquerTenu, doubleCliquer, fr, messagesVus, ouvrirEcran, photographier, remplir, rubrique, texte,
  trouver, xBouton,
} from "./ecran.mjs";
import { jusqua } from "./programme.mjs";

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures");
const DEPART = ["Plein feu", "Accueil", "Tamisé", "Océan", "Coucher de soleil", "Romantique", "Fête", "Piste de danse", "Orage"];

let programme;
let session;

before(async () => {
  programme = await ouvrirEcran({}, {
    preparer: (dossier) => copyFileSync(path.join(fixtures, "ecran-salle.json"), path.join(dossier, "donnees.json")),
  });
  session = programme.session;
});
after(async () => { await programme?.fermer(); });

const dock = () => session.executer(
  "return [...document.querySelectorAll('#ambiances .ambiance')].map((a) => [a.querySelector('.ambiance-nom').textContent, a.classList.contains('en-cours')]);");

test("the starting ambiances come once, and asked again they are already there", async () => {
  assert.equal(await session.executer("return document.querySelector('#ambiances .ambiances-vide span').textContent;"),
    "Aucune ambiance pour l’instant.");
  await photographier(session, "e2e-ecran-ambiances-vide.png");

  // A double click asks twice before the dock is redrawn.
  await doubleCliquer(session, await trouver(session, xBouton("Créer des ambiances pour mes lampes", SCENE)));
  await attendreMessage(session, "9 ambiances de départ : cliquez-en une pour la voir.");
  await attendreMessage(session, "Les ambiances de départ sont déjà là.");
  await jusqua(async () => (await dock()).length === 9, "the dock does not show nine ambiances");
  assert.deepEqual((await dock()).map(([nom]) => nom), DEPART);
  const d = await attendreDonnees(programme.env, (x) => x.ambiances?.length === 9, "donnees.json does not hold nine ambiances");
  assert.deepEqual(d.ambiances.map((a) => a.nom), DEPART);
  for (const a of d.ambiances) {
    const lampes = Object.keys(a.scene);
    assert.ok(a.id.startsWith("depart-") && lampes.length > 0 && lampes.every((id) => ["cour", "jardin"].includes(id)),
      `${a.id}: ${lampes}`);
  }
  assert.equal(new Set(d.ambiances.map((a) => a.id)).size, 9);
  assert.deepEqual((await messagesVus(session)).filter((m) => m.includes("ambiance")).sort(),
    ["9 ambiances de départ : cliquez-en une pour la voir.", "Les ambiances de départ sont déjà là."].map(fr));
});

test("a click launches an ambiance, the scene is kept under a name and one goes to the trash", async () => {
  await cliquer(session, `//div[@id='ambiances']//button[contains(@class,'lancer-ambiance')][normalize-space(.)='3Tamisé']`);
  await jusqua(async () => (await dock()).find(([n]) => n === "Tamisé")?.[1], "the launched ambiance is not marked");
  await photographier(session, "e2e-ecran-ambiances.png");

  // The launched ambiance lit the room; a hand's click on the words of the top bar's button,
  // held while the poll repaints it, puts the room out.
  await jusqua(async () => (await texte(session, "#noir-nom")) === "Tout éteindre", "the room is not lit");
  await cliquerTenu(session, await trouver(session, "//span[@id='noir-nom']"), 250);
  await jusqua(async () => (await session.invoke("apercu")).ok?.eteint === true, "the room was not put out");
  // A poll asked before the click may still show the old form once; the next one settles it.
  await jusqua(async () => (await texte(session, "#noir-nom")) === "Rallumer", "the button does not offer to light the room");

  await cliquerBouton(session, "Garder cette ambiance", SCENE);
  await attendreFenetre(session, "Garder cette ambiance");
  await remplir(session, `${FENETRE}//input[@type='text']`, "Mariage");
  await cliquerBouton(session, "Garder", FENETRE);
  await attendreMessage(session, "« Mariage » est gardée.");
  const d = await attendreDonnees(programme.env, (x) => x.ambiances?.length === 10, "the kept ambiance is not in donnees.json");
  const gardee = d.ambiances[9];
  assert.match(gardee.id, /^a\d+$/);
  assert.equal(gardee.nom, "Mariage");
  // The kept scene is the launched one; a lamp that the launched ambiance left out is kept off.
  const lancee = d.ambiances[2].scene;
  for (const [id, r] of Object.entries(gardee.scene)) {
    if (id in lancee) assert.deepEqual(r, lancee[id], id);
    else assert.equal(r.allumee, false, id);
  }
  assert.ok(Object.keys(lancee).every((id) => id in gardee.scene));
  assert.deepEqual((await dock()).slice(-1), [["Mariage", true]]);

  await cliquer(session, "//div[@id='ambiances']//button[@aria-label='Plus de choix pour Orage']");
  await attendreFenetre(session, "Orage");
  await photographier(session, "e2e-ecran-ambiance-menu.png");
  await cliquerBouton(session, "Mettre à la corbeille", FENETRE);
  await attendreFermee(session);
  await attendreMessage(session, "« Orage » est dans la corbeille (Réglages → Ambiances, pour la remettre).");
  const jetee = await attendreDonnees(programme.env, (x) => x.corbeille?.length === 1, "the trash of donnees.json is empty");
  assert.deepEqual(jetee.corbeille.map((a) => a.id), ["depart-orage"]);
  assert.ok(!jetee.ambiances.some((a) => a.id === "depart-orage"));

  await rubrique(session, "Ambiances");
  await trouver(session, xBouton("Remettre « Orage »", REGLAGES), "the trashed ambiance in the settings");
  await photographier(session, "e2e-ecran-reglages-ambiances.png");
});
