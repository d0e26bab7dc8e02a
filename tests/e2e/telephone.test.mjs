// A phone on the network, played with curl against the real program on the fake USB box: it
// greets without being paired, pairs with the code the settings page shows, reads the room
// and lights an ambiance, which the box and the screen follow; removed from the settings it is
// refused; a paired phone stays paired after a restart.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  REGLAGES, SCENE, attendreDonnees, attendreEcran, attendreMessage, cliquer, ecouterMessages, rubrique, xBouton,
} from "./ecran.mjs";
import { jusqua } from "./programme.mjs";
import { dossierDonnees, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";
import { appairer as appairerTelephone, attendreServeur, telephone } from "./telephone.mjs";

let essai;
let programme;
let boitier;
let session;

async function ouvrir() {
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await attendreEcran(session);
  await ecouterMessages(session);
  await attendreServeur();
}

// Closes the program; `garder` keeps its temporary home for the next start.
async function fermer({ garder = false } = {}) {
  boitier?.arreter();
  if (garder) essai.effacer = () => {};
  await programme?.fermer();
  programme = null;
}

// Pairs a phone named `nom` with the code shown on the settings page.
const appairer = (nom) => appairerTelephone(session, nom);

before(async () => {
  essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json") });
  essai.effacerVraiment = essai.effacer;
  await ouvrir();
});
after(async () => {
  await fermer();
  essai.effacerVraiment?.();
});

test("an unpaired phone is greeted, then pairs with the code shown and reads the room", async () => {
  const bonjour = telephone("/bonjour");
  assert.equal(bonjour.json.appaire, false);
  assert.equal(bonjour.json.feltanes, 1);
  assert.equal(telephone("/etat").statut, 401);

  const { jeton } = await appairer("Essai");
  await attendreMessage(session, "Téléphone ajouté : Essai (adresse 127.0.0.1). Il peut maintenant piloter les feltanes.");
  const etat = telephone("/etat", { jeton });
  assert.equal(etat.statut, 200);
  assert.deepEqual(etat.json.lampes.map((l) => l.nom), ["Projecteur jardin", "PAR cour"]);
  assert.equal(telephone("/tout", { jeton }).statut, 200);
  const fichier = JSON.parse(readFileSync(path.join(dossierDonnees(essai), "telecommande.json"), "utf8"));
  assert.deepEqual(fichier.telephones.map((t) => t.nom), ["Essai"]);
});

test("an ambiance ordered by the phone lights the box, and the screen's document follows", async () => {
  await cliquer(session, "//nav[contains(@class,'rail')]//button[@data-vue='lampes']", "the rail's Lampes");
  await cliquer(session, xBouton("Créer des ambiances pour mes lampes", SCENE), "the starting ambiances");
  await attendreMessage(session, "9 ambiances de départ : cliquez-en une pour la voir.");
  const { jeton } = await appairer("Ambiances");
  const ambiances = await jusqua(() => {
    const t = telephone("/tout", { jeton });
    return t.json.ambiances?.length ? t.json.ambiances : null;
  }, "the phone does not see the ambiances", 15000);
  const choisie = ambiances.find((a) => /rouge/i.test(a.nom)) ?? ambiances[0];

  const depuis = performance.now();
  const r = telephone("/ambiance", { corps: { id: choisie.id }, jeton });
  assert.equal(r.statut, 200, JSON.stringify(r.json));
  await boitier.attendre((c) => c.slice(0, 12).some((v) => v > 0), "the phone's ambiance", { depuis, delai: 10000 });
  await jusqua(() => session.executer(
    "const a = document.querySelector('#ambiances .ambiance.en-cours .ambiance-nom'); return a && a.textContent;")
    .then((nom) => nom === choisie.nom), "the screen does not show the phone's ambiance as the current one", 10000);
});

test("the phone's general level and volume reach the screen's controls and the saved document", async () => {
  const { jeton } = await appairer("Niveaux");
  assert.equal(telephone("/general", { corps: { valeur: 42.5 }, jeton }).statut, 200);
  await jusqua(() => session.executer(
    "return document.getElementById('general').value === '43' && document.getElementById('general-valeur').textContent;")
    .then((t) => t === "43 %"), "the general slider does not show the phone's level");
  await attendreDonnees(programme.env, (d) => d.general === 43, "the phone's general level");
  assert.equal(telephone("/volume", { corps: { valeur: 30 }, jeton }).statut, 200);
  await attendreDonnees(programme.env, (d) => d.volume === 30, "the phone's volume");
});

test("a phone removed from the settings is refused; one still paired survives a restart", async () => {
  const reste = await appairer("Reste");
  const retire = await appairer("Retiré");
  await rubrique(session, "Téléphone");
  await cliquer(session,
    `${REGLAGES}//div[contains(@class,'ligne-reglages')][.//span[starts-with(.,'Retiré')]]${xBouton("Retirer")}`,
    "« Retirer » of the removed phone");
  await jusqua(() => telephone("/etat", { jeton: retire.jeton }).statut === 401, "the removed phone is still served");

  await fermer({ garder: true });
  await ouvrir();
  assert.equal(telephone("/etat", { jeton: reste.jeton }).statut, 200);
  assert.equal(telephone("/etat", { jeton: retire.jeton }).statut, 401);
});
