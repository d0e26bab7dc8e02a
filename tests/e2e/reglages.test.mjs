// The settings page in the real window: every rubric drawn and photographed, and a daily
// backup listed and taken back as a user does it, for a data folder prepared with a document
// of two lamps and backups of yesterday and of an older day. Afterwards "donnees.json" holds
// the backup, the replaced document is kept aside, and the screen shows the restored room dark.
// "Ouvrir le dossier" with a file manager that cannot open it (a stand-in xdg-open first on the
// PATH) says so, at once or when it gives up seconds later.
import assert from "node:assert/strict";
import {
  chmodSync, copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import {
  FENETRE, REGLAGES, attendreDonnees, attendreFenetre, attendreFermee, attendreMessage, cliquer, cliquerBouton,
  fr, ouvrirEcran, photographier, rubrique, texte,
} from "./ecran.mjs";
import { dossierDonnees, jusqua } from "./programme.mjs";

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures");
const ANCIENNE = "donnees-2025-03-14.json";
const deuxChiffres = (n) => String(n).padStart(2, "0");
const nomDuJour = (d) => `donnees-${d.getFullYear()}-${deuxChiffres(d.getMonth() + 1)}-${deuxChiffres(d.getDate())}.json`;
const hier = new Date();
hier.setDate(hier.getDate() - 1);

let programme;
let session;
let programmes;

// The stand-in xdg-open first on the program's PATH, with the body `corps`; put in place whole.
function ecrireXdgOpen(corps) {
  const nouveau = path.join(programmes, "xdg-open.nouveau");
  writeFileSync(nouveau, `#!/bin/sh\n${corps}\n`);
  chmodSync(nouveau, 0o755);
  renameSync(nouveau, path.join(programmes, "xdg-open"));
}

before(async () => {
  // xdg-open as on a desktop without a file manager: its message, then code 3.
  programmes = mkdtempSync(path.join(tmpdir(), "orvanel-e2e-bin-"));
  ecrireXdgOpen("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
  programme = await ouvrirEcran({ PATH: `${programmes}:${process.env.PATH}` }, {
    preparer: (dossier) => {
      copyFileSync(path.join(fixtures, "ecran-salle.json"), path.join(dossier, "donnees.json"));
      mkdirSync(path.join(dossier, "sauvegardes"));
      for (const nom of [ANCIENNE, nomDuJour(hier)])
        copyFileSync(path.join(fixtures, "ecran-sauvegarde.json"), path.join(dossier, "sauvegardes", nom));
    },
  });
  session = programme.session;
});
after(async () => {
  await programme?.fermer();
  if (programmes) rmSync(programmes, { recursive: true, force: true });
});

const lignes = () => session.executer(
  `return [...document.querySelectorAll("#reglages .ligne-reglages")].map((l) =>
     [l.title, l.querySelector(".ligne-noms").textContent, l.querySelector(".puce")?.textContent ?? null]);`);

test("each rubric of the settings page is drawn", async () => {
  await rubrique(session, "Mes lampes");
  assert.equal(await texte(session, "#reglages .compte-canaux"), "19 canaux pris sur 512");
  assert.deepEqual((await lignes()).map(([, noms, puce]) => [noms, puce]),
    [["Face jardinPAR LED RGBW — 8 canaux", "DMX 001"], ["Lyre courLyre spot LED 30 W — 11 canaux", "DMX 020"]]);
  await photographier(session, "e2e-ecran-reglages-lampes.png");
  for (const [nom, image] of [["Boîtier DMX", "boitier"], ["Ambiances", "ambiances"], ["À propos", "a-propos"]]) {
    await rubrique(session, nom);
    await photographier(session, `e2e-ecran-reglages-${image}.png`);
  }
  assert.match(await texte(session, "#reglages .a-propos"), /^Orvanel \d+\.\d+\.\d+/);
});

test("a backup is listed and taken back from the settings page", async () => {
  await rubrique(session, "Sauvegardes");
  await jusqua(async () => (await lignes()).length === 3, "the three backups are not listed");
  // Newest first: the one made at this start, yesterday's, the older one.
  assert.deepEqual((await lignes()).map(([nom, , puce]) => [nom, puce]),
    [[nomDuJour(new Date()), "Aujourd’hui"], [nomDuJour(hier), "Hier"], [ANCIENNE, null]]);
  assert.equal((await lignes())[2][1], "Vendredi 14 mars 2025");
  assert.equal(await texte(session, "#reglages .chemin"), dossierDonnees(programme.env));
  await photographier(session, "e2e-ecran-reglages-sauvegardes.png");
  await cliquerBouton(session, "Ouvrir le dossier", REGLAGES);
  await attendreMessage(session, "Le dossier ne s'ouvre pas (aucun programme n'est installé pour ouvrir un dossier).");

  await cliquer(session, `${REGLAGES}//div[@title='${ANCIENNE}']//button`, "« Reprendre » of the older backup");
  await attendreFenetre(session, "Reprendre la copie du vendredi 14 mars 2025 ?");
  await photographier(session, "e2e-ecran-reprise.png");
  await cliquerBouton(session, "Reprendre cette copie", FENETRE);
  await attendreFermee(session);
  await attendreMessage(session, "La copie du vendredi 14 mars 2025 est reprise.");

  const d = await attendreDonnees(programme.env, (x) => x.lampes?.[0]?.nom === "Vieux PAR", "donnees.json is not the backup");
  assert.deepEqual(d.lampes.map((l) => [l.id, l.nom, l.profil, l.adresse]), [["ancien", "Vieux PAR", "par7", 5]]);
  assert.equal(d.general, 60);
  const dossier = dossierDonnees(programme.env);
  const deCote = readdirSync(dossier).filter((n) => /^donnees\.avant-reprise-.+\.json$/.test(n));
  assert.equal(deCote.length, 1, readdirSync(dossier).join());
  assert.deepEqual(JSON.parse(readFileSync(path.join(dossier, deCote[0]), "utf8")).lampes.map((l) => l.nom), ["Face jardin", "Lyre cour"]);

  // The screen took the restored document: its lamps, its master level, the room dark.
  assert.equal(await texte(session, "#general-valeur"), "60 %");
  assert.equal(await texte(session, "#noir-nom"), "Rallumer");
  await rubrique(session, "Mes lampes");
  assert.deepEqual((await lignes()).map(([, noms]) => noms), ["Vieux PARPAR LED RGB — 7 canaux"]);
  assert.deepEqual(await session.executer(
    "return [...document.querySelectorAll('#lampes .carte-lampe .carte-nom')].map((c) => c.textContent);"), ["Vieux PAR"]);
});

test("a file manager that gives up after seconds is said so as an error", async () => {
  // A desktop that looks for a file manager for 5 s, then finds none that opens the folder.
  ecrireXdgOpen("sleep 5\nexit 4");
  await rubrique(session, "Sauvegardes");
  await cliquerBouton(session, "Ouvrir le dossier", REGLAGES);
  // The band shows the refusal as an error; the wait is the program's, bounded at 30 s.
  const attendu = fr("Le dossier ne s'ouvre pas (le gestionnaire de fichiers n'a pas pu l'ouvrir).");
  await jusqua(() => session.executer(`const b = document.getElementById("message");
    return !b.hidden && b.classList.contains("erreur") && b.querySelector(".texte-message")?.textContent === arguments[0];`,
  [attendu]), "the refusal was not shown as an error", 60000);
});
