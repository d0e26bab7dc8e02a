// The update banner and the "Mises à jour" block in the real window, against the test build's
// feed (a local HTTPS server on 127.0.0.1:47853 whose authority the program trusts inside a
// private mount namespace). The scheduled check is called (`verifierMaj()`), not waited for.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { REGLAGES, allerA, attendreMessage, cliquer, cliquerBouton, ouvrirEcran, photographier, rubrique, texte } from "./ecran.mjs";
import { CHEMIN_FLUX, ServeurMaj, avecCa } from "./flux_maj.mjs";
import { jusqua, proprietes } from "./programme.mjs";

const entree = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../paquet/fr.kervalsoft.feltanes.desktop.in");

let serveur;
let programme;
let session;

before(async () => {
  serveur = await ServeurMaj.demarrer();
  serveur.repondre(CHEMIN_FLUX, { statut: 204 });
  programme = await ouvrirEcran({}, { avant: [avecCa, serveur.ca], preparer: preparerMusique });
  session = programme.session;
});
after(async () => {
  await programme?.fermer();
  await serveur?.arreter();
});

// A minute of tone in the music folder, for an act that plays on the run's sound server.
function preparerMusique(dossier) {
  const musiques = path.join(dossier, "musiques");
  mkdirSync(musiques, { recursive: true });
  execFileSync("sox", ["-n", "-r", "48000", "-c", "1", "-b", "16", path.join(musiques, "Valse.wav"),
    "synth", "60", "sine", "440", "vol", "0.2"]);
}

const invoke = (nom, args) => session.invokeReussi(nom, args);

// The banner's text as shown, or null when no banner is shown.
const banniere = () => session.executer(
  `const b = document.querySelector("#bandeau-maj .maj-bandeau");
   return b && b.getClientRects().length > 0 ? b.querySelector(":scope > span").textContent : null;`);

async function verifier() {
  const avant = serveur.requetes().length;
  await session.executerAsync("const fin = arguments[arguments.length - 1]; verifierMaj().then(() => fin(true));");
  assert.ok(serveur.requetes().length > avant, "the check reached the feed");
}

function attendreBanniere(voulue, quoi) {
  return jusqua(async () => (await banniere()) === voulue, quoi);
}

test("the window's WM_CLASS is the desktop entry's StartupWMClass", async () => {
  const classe = readFileSync(entree, "utf8").match(/^StartupWMClass=(.*)$/m)[1];
  const wmClass = proprietes(await programme.fenetre(), "WM_CLASS");
  assert.match(wmClass, new RegExp(`= "${classe}", "${classe}"`), wmClass);
});

test("a newer release shows a banner on Lampes and Plan only", async () => {
  await verifier();
  assert.equal(await banniere(), null, "a 204 offers nothing");
  serveur.offrir("0.15.0-beta.1");
  await verifier();
  await attendreBanniere("Orvanel 0.15.0-beta.1 est disponible.", "no banner for 0.15.0-beta.1");
  const requete = serveur.requetes().at(-1);
  assert.equal(requete.chemin, CHEMIN_FLUX);
  assert.equal(requete.accept, "application/json");
  await photographier(session, "e2e-maj-bandeau.png");
  await allerA(session, "plan");
  await attendreBanniere("Orvanel 0.15.0-beta.1 est disponible.", "no banner on the Plan");
  await allerA(session, "reglages");
  await attendreBanniere(null, "the banner shows on the settings page");
  await allerA(session, "lampes");
  await attendreBanniere("Orvanel 0.15.0-beta.1 est disponible.", "no banner back on Lampes");
});

test("Plus tard hides the banner until another version", async () => {
  await cliquer(session, "//div[contains(@class,'maj-bandeau')]//button[@aria-label='Plus tard']", "Plus tard");
  await attendreBanniere(null, "Plus tard left the banner");
  await verifier();
  assert.equal(await banniere(), null, "the same version stays put off");
  serveur.offrir("v0.15.0");
  await verifier();
  await attendreBanniere("Orvanel 0.15.0 est disponible.", "another version did not show");
  await cliquer(session, "//div[contains(@class,'maj-bandeau')]//button[@aria-label='Plus tard']", "Plus tard");
  await attendreBanniere(null, "Plus tard left the banner");
});

// "Rechercher une mise à jour" in Réglages → À propos: the block's state line reads `etat`, and
// the install button shows only with a release.
async function rechercher(etat, installable) {
  await rubrique(session, "À propos");
  await cliquerBouton(session, "Rechercher une mise à jour", REGLAGES);
  await jusqua(async () => (await texte(session, ".etat-maj")) === etat, `the block did not read « ${etat} »`);
  assert.equal(await session.executer(
    "return [...document.querySelectorAll('#reglages button')].some((b) => b.textContent === 'Installer la mise à jour' && !b.hidden);"),
  installable);
}

test("the settings search brings the banner back, then reads up to date", async () => {
  await rechercher("Orvanel 0.15.0 est disponible.", true);
  await allerA(session, "lampes");
  await attendreBanniere("Orvanel 0.15.0 est disponible.", "the search did not bring the banner back");

  serveur.offrir("0.14.5");
  await rechercher("Orvanel 0.14.5 est à jour.", false);
  await photographier(session, "e2e-maj-a-propos.png");
  await allerA(session, "lampes");
  await attendreBanniere(null, "a check answering null left the banner");
});

test("a failed installation shows the shell's sentence and the banner comes back", async () => {
  // The test build runs from its build tree, not from a per-user installation: refused.
  serveur.offrir("0.15.0");
  await verifier();
  await attendreBanniere("Orvanel 0.15.0 est disponible.", "no banner");
  await cliquerBouton(session, "Installer", "//div[contains(@class,'maj-bandeau')]");
  await attendreMessage(session, "La mise à jour n’a pas pu se télécharger. Vérifiez la connexion à Internet et réessayez.");
  await attendreBanniere("Orvanel 0.15.0 est disponible.", "the banner did not come back with its buttons");
  assert.ok(programme.erreurs().includes("mise à jour : "), programme.erreurs());
  assert.ok(programme.enCours(), "the program still runs");
});

test("Installer while an act plays shows the lamps sentence and the banner comes back", async () => {
  const acte = await invoke("creer_acte", { nom: "Valse", musique: "Valse.wav" });
  await invoke("ouvrir_acte", { id: acte.id });
  await invoke("lecture", { joue: true });
  try {
    assert.equal((await invoke("apercu")).spectacle.joue, true, "the act plays");
    serveur.offrir("0.15.0");
    await allerA(session, "lampes");
    await verifier();
    await attendreBanniere("Orvanel 0.15.0 est disponible.", "no banner");
    await cliquerBouton(session, "Installer", "//div[contains(@class,'maj-bandeau')]");
    await attendreMessage(session, "Les lampes jouent : arrêtez l’acte, la soirée ou le rythme, puis installez la mise à jour.");
    await attendreBanniere("Orvanel 0.15.0 est disponible.", "the banner did not come back with its buttons");
    assert.ok(programme.enCours(), "the program still runs");
  } finally {
    await invoke("lecture", { joue: false });
  }
});
