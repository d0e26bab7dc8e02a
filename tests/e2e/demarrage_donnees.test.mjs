// The start of the screen when the data cannot be used. The shell never refuses `donnees`: an
// unreadable document is set aside and the start goes on with the default one, and a data
// folder that cannot hold files leaves the start going while saves are refused. The screen's
// own failed start ("Démarrage impossible : …") is shown by the real page files in a frame
// whose bridge refuses `donnees`; it saves nothing, whatever the user then touches.
import assert from "node:assert/strict";
import { chmodSync, existsSync, readFileSync, readdirSync, statSync, writeFileSync, mkdirSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";

import { fileURLToPath } from "node:url";

import { Programme, dossierEssai, jusqua } from "./programme.mjs";
import { IDENTIFIANT, dossierDonnees, essaiAvec, fixture } from "./salle.mjs";

// The screen's page, as the program embeds it.
const UI = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../ui");

let programme;
afterEach(async () => {
  await programme?.fermer();
  programme = null;
});

// The page once started: its message strip and whether it drew the welcome or lamp cards.
const page = () => programme.session.executer(
  `const m = document.getElementById('message');
   return { message: m.hidden ? null : m.textContent, accueil: !!document.querySelector('#lampes .accueil'),
            cartes: document.querySelectorAll('#lampes > .carte-lampe').length, demarree: dernierApercu !== null };`);

// Calls a function of the page that answers a promise.
const appelPage = (corps) => programme.session.executerAsync(
  `const fin = arguments[arguments.length - 1]; Promise.resolve((${corps})()).then(fin, (e) => fin({ rejet: String(e) }));`);

test("the data folder is private to the user, made so before the page stores anything there", async () => {
  const cas = [
    ["a fresh account", () => dossierEssai()],
    ["a folder open to others", () => {
      const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json") });
      chmodSync(dossierDonnees(essai), 0o755);
      return essai;
    }],
  ];
  for (const [quoi, preparer] of cas) {
    const essai = preparer();
    const dossier = dossierDonnees(essai);
    programme = await Programme.ouvrir({}, { essai });
    await jusqua(async () => (await page()).demarree, `${quoi}: the screen did not start`);
    await jusqua(() => existsSync(path.join(dossier, "vue-web")), `${quoi}: the web view keeps nothing there`);
    assert.equal((statSync(dossier).mode & 0o777).toString(8), "700", quoi);
    await programme.fermer();
    programme = null;
  }
});

test("a donnees.json that is no document is set aside byte for byte; the screen starts on the default document", async () => {
  const illisible = '{"version": 2, "lampes": [ {"id": "a"';
  const essai = essaiAvec({ "donnees.json": illisible });
  const dossier = dossierDonnees(essai);
  programme = await Programme.ouvrir({}, { essai });
  const p = await jusqua(async () => { const x = await page(); return x.demarree && x; }, "the screen did not start");
  assert.deepEqual(p, { message: null, accueil: true, cartes: 0, demarree: true });
  const mis = readdirSync(dossier).filter((n) => /^donnees\.illisible-\d+\.json$/.test(n));
  assert.equal(mis.length, 1, readdirSync(dossier).join(" "));
  assert.equal(readFileSync(path.join(dossier, mis[0]), "utf8"), illisible);

  // A save writes a new donnees.json and leaves the set-aside file as it was.
  assert.equal(await appelPage("enregistrer"), true);
  assert.equal(JSON.parse(readFileSync(path.join(dossier, "donnees.json"), "utf8")).version, 2);
  assert.equal(readFileSync(path.join(dossier, mis[0]), "utf8"), illisible);
});

test("a data folder that is a file: the screen starts, a save is refused with a sentence, the file is untouched", async () => {
  const essai = dossierEssai();
  mkdirSync(essai.env.XDG_DATA_HOME, { recursive: true });
  const fichier = path.join(essai.env.XDG_DATA_HOME, IDENTIFIANT);
  const contenu = "pas un dossier\n";
  writeFileSync(fichier, contenu);
  programme = await Programme.ouvrir({}, { essai });
  const p = await jusqua(async () => { const x = await page(); return x.demarree && x; }, "the screen did not start");
  assert.deepEqual(p, { message: null, accueil: true, cartes: 0, demarree: true });

  assert.equal(await appelPage("enregistrer"), false);
  const refus = await programme.session.executer(
    "const m = document.getElementById('message'); return !m.hidden && m.classList.contains('erreur') && m.textContent;");
  assert.match(refus, /^Enregistrement impossible\u00a0: ./);
  assert.equal(readFileSync(fichier, "utf8"), contenu);
});

test("donnees refused: the page shows Démarrage impossible, polls nothing and saves nothing", async () => {
  const texte = fixture("salle-deux-lampes.json");
  const essai = essaiAvec({ "donnees.json": texte });
  programme = await Programme.ouvrir({}, { essai });
  await jusqua(async () => (await page()).demarree, "the screen did not start");

  // The screen's files in a frame of the same origin, in front of the page, whose bridge passes
  // every call to the shell but refuses `donnees`.
  const refus = "Le document ne peut pas être lu.";
  const pret = await programme.session.executerAsync(
    `const [refus, html, fin] = arguments;
     const appels = [];
     window.__appelsCadre = appels;
     const pont = {
       invoke: (nom, args) => { appels.push(nom); return nom === 'donnees' ? Promise.reject(refus) : window.coquille.invoke(nom, args); },
       listen: () => Promise.resolve(() => {}),
     };
     const cadre = document.createElement('iframe');
     cadre.id = 'cadre-essai';
     cadre.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh;border:0;z-index:1000';
     document.body.appendChild(cadre);
     const w = cadre.contentWindow;
     w.coquille = pont;
     // The frame's document is written in place: its window, and so its bridge, stay.
     const d = cadre.contentDocument;
     d.open();
     d.write(html);
     d.close();
     fin(w.coquille === pont && cadre.contentWindow === w);`, [refus, readFileSync(path.join(UI, "index.html"), "utf8")]);
  assert.equal(pret, true);
  const cadre = (corps) => programme.session.executer(
    `const w = document.getElementById('cadre-essai').contentWindow; return (${corps})(w, w.document);`);
  const message = await jusqua(() => cadre("(w, d) => !d.getElementById('message').hidden && d.getElementById('message').textContent"),
    "the frame showed no message");
  assert.equal(message, `Démarrage impossible\u00a0: ${refus}`);
  assert.equal(await cadre("(w, d) => d.getElementById('message').classList.contains('erreur')"), true);

  // The user moves the master slider and clicks the blackout button: the calls go out, no save.
  await cadre(`(w, d) => {
    const g = d.getElementById('general');
    g.value = '40';
    g.dispatchEvent(new w.Event('input', { bubbles: true }));
    d.getElementById('noir').click();
  }`);
  await jusqua(async () => (await programme.session.executer("return window.__appelsCadre;")).includes("eteindre"),
    "the blackout click did not reach the shell");
  // Longer than the save's 800 ms debounce.
  await new Promise((r) => setTimeout(r, 1500));
  const appels = await programme.session.executer("return window.__appelsCadre;");
  assert.ok(!appels.includes("enregistrer"), appels.join(" "));
  assert.ok(!appels.includes("apercu"), appels.join(" "));
  assert.deepEqual(appels.filter((n) => n === "donnees" || n === "bibliotheque"), ["donnees"]);
  assert.equal(readFileSync(path.join(dossierDonnees(essai), "donnees.json"), "utf8"), texte);
});
