// The phone section of the settings in the real window, for a data folder holding two paired
// phones: the server's state line, a pairing code made, counting down and cancelled, a phone
// renamed through the name dialog and another removed. Afterwards "telecommande.json" holds
// the renamed phone only, and the page never showed a jeton.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  FENETRE, REGLAGES, attendreFenetre, attendreFermee, cliquer, cliquerBouton, ouvrirEcran, photographier, remplir,
  rubrique, texte, titreFenetre, xBouton,
} from "./ecran.mjs";
import { dossierDonnees, jusqua } from "./programme.mjs";

const JETON_1 = "a".repeat(64);
const JETON_2 = "b".repeat(64);
const AJOUTE = 1797206400;  // 14/12/2026, 00:00 UTC

let programme;
let session;

before(async () => {
  programme = await ouvrirEcran({ TZ: "UTC" }, {
    preparer: (dossier) => writeFileSync(path.join(dossier, "telecommande.json"), JSON.stringify({
      telephones: [
        { id: "0badcafe", nom: "Téléphone de Lucie", jeton: JETON_1, ajoute: AJOUTE },
        { id: "deadbeef", nom: "Tablette", jeton: JETON_2, ajoute: AJOUTE },
      ],
    })),
  });
  session = programme.session;
});
after(async () => { await programme?.fermer(); });

const zone = () => texte(session, "#reglages .zone-telephone");
const lignes = () => session.executer(
  "return [...document.querySelectorAll('#reglages .liste-telephones .ligne-noms')].map((l) => l.textContent);");
const fichier = () => JSON.parse(readFileSync(path.join(dossierDonnees(programme.env), "telecommande.json"), "utf8"));

test("the section lists the paired phones and makes a code that counts down", async () => {
  await rubrique(session, "Téléphone");
  await jusqua(async () => (await lignes()).length === 2, "the two phones are not listed");
  assert.deepEqual(await lignes(), ["Téléphone de Lucie, ajouté le 14/12/2026", "Tablette, ajouté le 14/12/2026"]);
  const tout = await texte(session, "#reglages");
  assert.ok(!tout.includes(JETON_1) && !tout.includes(JETON_2), "a jeton reached the page");
  assert.ok(tout.includes("Comment ça marche"));

  await cliquerBouton(session, "Ajouter un téléphone", REGLAGES);
  const chiffres = await jusqua(() => texte(session, "#reglages .chiffres-code"), "no code is shown");
  assert.match(chiffres, /^\d{3} \d{3}$/);
  const compte = () => texte(session, "#reglages .code-telephone strong");
  assert.match(await compte(), /^[45]:\d{2}$/);
  // The countdown moves while the code box stays the same element.
  await session.executer("window.__boiteCode = document.querySelector('#reglages .code-telephone');");
  const premier = await compte();
  await jusqua(async () => (await compte()) !== premier, "the countdown does not move", 15000);
  assert.ok(await session.executer("return document.querySelector('#reglages .code-telephone') === window.__boiteCode;"));
  assert.match(await zone(), /Il vaut encore [45]:\d{2}\./);
  await photographier(session, "e2e-ecran-reglages-telephone.png");

  await cliquerBouton(session, "Annuler", REGLAGES);
  await jusqua(async () => (await texte(session, "#reglages .chiffres-code")) === null, "the code stays shown");
  await cliquer(session, xBouton("Ajouter un téléphone", REGLAGES), "« Ajouter un téléphone » back");
});

test("a phone is renamed and another removed", async () => {
  await rubrique(session, "Téléphone");
  await jusqua(async () => (await lignes()).length === 2, "the two phones are not listed");
  // A name is shown with the screen's typography and kept as it was typed.
  await cliquer(session, `${REGLAGES}//div[contains(@class,'ligne-reglages')][.//span[starts-with(.,'Tablette')]]${xBouton("Renommer")}`,
    "« Renommer » of the tablet");
  await attendreFenetre(session, "Renommer le téléphone");
  await remplir(session, `${FENETRE}//input`, "Tablette d'Anne : régie");
  await cliquerBouton(session, "Renommer", FENETRE);
  await attendreFermee(session);
  await jusqua(async () => (await lignes())[1] === "Tablette d\u2019Anne\u00a0: régie, ajouté le 14/12/2026",
    "the new name is not shown with its typography");
  assert.equal(fichier().telephones[1].nom, "Tablette d'Anne : régie");
  await cliquer(session, `${REGLAGES}//div[contains(@class,'ligne-reglages')][.//span[starts-with(.,'Tablette')]]${xBouton("Renommer")}`,
    "« Renommer » of the tablet");
  await attendreFenetre(session, "Renommer le téléphone");
  await remplir(session, `${FENETRE}//input`, "   ");
  await cliquerBouton(session, "Renommer", FENETRE);
  assert.equal(await titreFenetre(session), "Renommer le téléphone", "an empty name keeps the dialog");
  await remplir(session, `${FENETRE}//input`, "  Tablette de la régie ");
  await cliquerBouton(session, "Renommer", FENETRE);
  await attendreFermee(session);
  await jusqua(async () => (await lignes())[1] === "Tablette de la régie, ajouté le 14/12/2026", "the new name is not shown");

  await cliquer(session, `${REGLAGES}//div[contains(@class,'ligne-reglages')][.//span[starts-with(.,'Téléphone de Lucie')]]${xBouton("Retirer")}`,
    "« Retirer » of Lucie's phone");
  await jusqua(async () => (await lignes()).length === 1, "the removed phone is still listed");
  assert.deepEqual(fichier().telephones, [{ id: "deadbeef", nom: "Tablette de la régie", jeton: JETON_2, ajoute: AJOUTE }]);

  await cliquer(session, `${REGLAGES}${xBouton("Retirer")}`, "« Retirer » of the tablet");
  await jusqua(async () => (await zone())?.includes("Aucun téléphone pour l’instant."), "the empty list is not said");
  assert.deepEqual(fichier().telephones, []);
});
