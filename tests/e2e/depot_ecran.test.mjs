// Music dragged from the file manager onto the window, as a user does it: the veil over
// Spectacle during the drag, one music becoming an act, several offering an evening, and a
// drop elsewhere explained.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";
import { after, before, test } from "node:test";

import {
  allerA, attendreFenetre, attendreFermee, attendreMessage, cliquerBouton, ecouterMessages, messagesVus, ouvrirEcran,
} from "./ecran.mjs";
import { glisserFichiers } from "./glisser.mjs";
import { dossierDonnees, jusqua } from "./programme.mjs";

let programme;
let session;
let dehors;

function musique(nom) {
  const f = path.join(dehors, nom);
  execFileSync("ffmpeg", ["-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", f]);
  return f;
}

const copiees = () => {
  const d = path.join(dossierDonnees(programme.env), "musiques");
  return existsSync(d) ? readdirSync(d).sort() : [];
};

before(async () => {
  programme = await ouvrirEcran();
  session = programme.session;
  dehors = path.join(programme.essai.racine, "dehors");
  mkdirSync(dehors);
  // Every change of the veil's visibility, in order.
  await session.executer(
    `window.__voile = [];
     const v = document.getElementById("depot-voile");
     new MutationObserver(() => window.__voile.push(!v.hidden)).observe(v, { attributes: true, attributeFilter: ["hidden"] });
     window.__importations = 0;
     const invokeDeLaPage = window.invoke;
     window.invoke = (nom, args) => {
       if (nom === "importer_deposees") window.__importations++;
       return invokeDeLaPage(nom, args);
     };
     window.__glisse = [];
     const surGlissementDeLaPage = window.surGlissement;
     window.surGlissement = (c) => { window.__glisse.push(c && c.type); return surGlissementDeLaPage(c); };
     listen("musiques-deposees", (e) => window.__glisse.push("deposees " + JSON.stringify(e.payload)));`);
  await ecouterMessages(session);
});
after(async () => { await programme?.fermer(); });

const voile = () => session.executer("return window.__voile;");

test("the veil shows while music is dragged over Spectacle, never over Lampes", async () => {
  const f = musique("Tango.wav");
  await allerA(session, "lampes");
  await glisserFichiers(programme, [f], 400, 400, true);
  assert.ok(!(await voile()).includes(true), "the veil showed over Lampes");

  await allerA(session, "spectacle");
  await session.executer("window.__voile = [];");
  await glisserFichiers(programme, [f], 400, 400, true);
  const vus = await jusqua(() => voile().then((v) => v.at(-1) === false && v), "the veil did not go after the drag left");
  assert.ok(vus.includes(true), JSON.stringify(vus));
  assert.equal(await session.executer("return getComputedStyle(document.getElementById('depot-voile')).pointerEvents;"), "none");
});

test("musics dropped on Réglages are not copied: the page says where to drop them", async () => {
  await allerA(session, "reglages");
  await glisserFichiers(programme, [musique("Rumba.wav")], 400, 400);
  await attendreMessage(session, "Déposez vos musiques sur l’écran Spectacle ou sur l’écran Soirée.");
  assert.equal(await session.executer("return window.__importations;"), 0);
});

test("two musics on Spectacle offer an evening; « Annuler » copies nothing", async () => {
  await allerA(session, "spectacle");
  await glisserFichiers(programme, [musique("Valse.wav"), musique("Polka.wav")], 400, 400);
  await attendreFenetre(session, "Plusieurs musiques");
  assert.equal(await session.executer("return etatFenetre.boite.querySelector('.boite-contenu p').textContent;"),
    "Vous avez déposé 2 musiques. Pour les passer l’une après l’autre, chacune avec ses feltanes, préparez une soirée.");
  await cliquerBouton(session, "Annuler");
  await attendreFermee(session);
  await attendre(1000);
  assert.equal(await session.executer("return window.__importations;"), 0);
  assert.deepEqual(copiees().filter((m) => m === "Valse.wav" || m === "Polka.wav"), []);
});

test("one music on Spectacle is copied at once and opens the act creation with its title", async () => {
  await allerA(session, "spectacle");
  await glisserFichiers(programme, [musique("07 - Le_grand_bal.wav")], 400, 400);
  await attendreFenetre(session, "Créer un acte");
  assert.equal(await session.executer("return window.__importations;"), 1);
  assert.equal(await session.executer("return etatFenetre.boite.querySelector('input[type=text]').value;"), "Le grand bal");
  await jusqua(() => copiees().includes("07 - Le_grand_bal.wav"), "the dropped music was not copied", 20000);
  await cliquerBouton(session, "Annuler");
  await attendreFermee(session);
});

// The evenings of the data folder, each as its file holds it.
const soirees = () => {
  const d = path.join(dossierDonnees(programme.env), "soirees");
  return existsSync(d) ? readdirSync(d).filter((n) => n.endsWith(".json")).map((n) => JSON.parse(readFileSync(path.join(d, n), "utf8"))) : [];
};
// The musics of an evening's pieces, read from their acts.
const musiques = (s) => s.morceaux.map((m) =>
  JSON.parse(readFileSync(path.join(dossierDonnees(programme.env), "actes", m.acte + ".json"), "utf8")).musique);

test("two musics on Spectacle become a new evening with « Préparer une soirée »", async () => {
  await allerA(session, "spectacle");
  await glisserFichiers(programme, [musique("Java.wav"), musique("Boléro.wav")], 400, 400);
  await attendreFenetre(session, "Plusieurs musiques");
  await cliquerBouton(session, "Préparer une soirée");
  await jusqua(() => session.executer("return document.body.getAttribute('data-vue');").then((v) => v === "soiree"),
    "the evening page is not shown");
  const soiree = await jusqua(() => soirees().find((s) => s.morceaux?.length === 2), "no evening holds the two musics", 60000);
  assert.deepEqual(musiques(soiree).sort(), ["Boléro.wav", "Java.wav"]);
});

test("a music dropped on Soirée joins the evening shown", async () => {
  const avant = soirees().find((s) => s.morceaux?.length === 2);
  await allerA(session, "soiree");
  const glisse = await glisserFichiers(programme, [musique("Mazurka.wav")], 700, 450);
  const apres = await jusqua(() => soirees().find((s) => s.id === avant.id && s.morceaux.length === 3),
    "the dropped music did not join the evening", 60000).catch(async (e) => {
    const page = await session.executer(`const o = SoireeCommun.etat.ouverte;
      return { vue: document.body.getAttribute("data-vue"), copies: window.__importations, glisse: window.__glisse.slice(-12),
        ouverte: o && { id: o.id, morceaux: o.morceaux.length } };`);
    throw new Error(`${e.message}; the drag: ${glisse.join(" ")}; the page: ${JSON.stringify(page)}, `
      + `evening ${avant.id}; messages: ${JSON.stringify(await messagesVus(session))}`);
  });
  assert.ok(musiques(apres).includes("Mazurka.wav"), JSON.stringify(musiques(apres)));
});
