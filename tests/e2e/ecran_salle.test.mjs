// The screen on a room of three lamps, driven as a user would in the real window, with a USB
// box on a pty: the lamp page's cards, a colour chosen in the right panel reaching the box, the
// document saved once 800 ms after a burst of changes, a lamp dragged and moved by keys on the
// plan, the blackout button, and the close confirmation.
import assert from "node:assert/strict";
import { readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { touches, xdotoolSansRepetition } from "./clavier.mjs";
import { commande, construction, jusqua } from "./programme.mjs";
import { CLE_ELEMENT } from "./webdriver.mjs";
import { aux, dossierDonnees, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

// "face" RGB at 1, "par" PAR RGBW at 10 (intensity first), "contre" RGBW at 20; all amber.
const FACE = 1;
const PAR = 10;
const CONTRE = 20;
const AMBRE = [255, 120, 0];
// Every lamp dark: the RGB lamps' channels at zero, the PAR's intensity at zero.
const sombre = (c) => aux(c, FACE, [0, 0, 0]) && c[PAR - 1] === 0 && aux(c, CONTRE, [0, 0, 0, 0]);

let programme;
let boitier;
let session;
let fichierDonnees;

before(async () => {
  const essai = essaiAvec({
    "donnees.json": fixture("salle-trois-lampes.json"),
    "boitier.json": JSON.stringify({ modele: "origine", version: 1 }),
  });
  fichierDonnees = path.join(dossierDonnees(essai), "donnees.json");
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await jusqua(() => session.executer(
    "return document.querySelectorAll('#lampes > .carte-lampe').length === 3 && dernierApercu && dernierApercu.branche;"),
  "the lamp page never showed three lamps with the box plugged in", 20000);
});
after(async () => {
  boitier?.arreter();
  await programme?.fermer();
});

const documentSurDisque = () => JSON.parse(readFileSync(fichierDonnees, "utf8"));

// The text of an element as the document holds it (the screen's styles may capitalise it).
const texte = (css) => session.executer("return document.querySelector(arguments[0]).textContent;", [css]);

async function cliquer(css) {
  await session.cliquer(await session.element(css));
}

// The element whose text is `mot` among those `css` finds.
async function elementTexte(css, mot) {
  for (const e of await session.elements(css)) {
    if ((await session.executer("return arguments[0].textContent;", [{ [CLE_ELEMENT]: e }])).trim() === mot) return e;
  }
  throw new Error(`no ${css} reads "${mot}"`);
}

async function cliquerTexte(css, mot) {
  return session.cliquer(await elementTexte(css, mot));
}

// A click with the real pointer, held down for a tenth of a second as a hand does.
async function appuyer(css) {
  const centre = await session.executer(
    "const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];", [css]);
  const fenetre = await programme.fenetre();
  commande("wmctrl", ["-i", "-a", fenetre]);
  commande("xdotool", ["mousemove", "--window", fenetre, ...centre.map((v) => String(Math.round(v))),
    "mousedown", "1", "sleep", "0.15", "mouseup", "1"]);
}

async function photo(nom) {
  // Two display frames, so that what was just drawn is painted.
  await session.executerAsync(
    "const fin = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => fin()));");
  writeFileSync(path.join(construction, nom), await session.capture());
}

// The file's identity: a safe write replaces it by another file.
function version(fichier) {
  const s = statSync(fichier);
  return `${s.ino}:${s.mtimeMs}:${s.size}`;
}

test("the lamp page shows one card per lamp, in the document's order, with its address", async () => {
  const cartes = await session.executer(
    `return [...document.querySelectorAll('#lampes > .carte-lampe')].map((c) => [
       c.dataset.id, c.querySelector('.carte-nom').textContent, c.querySelector('.puce').textContent]);`);
  assert.deepEqual(cartes, [["face", "Face jardin", "DMX 001"], ["par", "PAR cour", "DMX 010"],
    ["contre", "Contre", "DMX 020"]]);
  assert.equal(await texte("#titre-vue"), "Lampes");
  assert.equal(await texte("#sous-titre-vue"), "3 lampes");
  await photo("e2e-lampes-trois.png");
});

test("a lamp and a colour chosen in the panel reach the box; the scene is saved once, 800 ms after the last change", async () => {
  await cliquer('.carte-lampe[data-id="par"] .carte-nom');
  await jusqua(async () => (await texte("#panneau h2")) === "PAR cour",
    "the panel does not show the chosen lamp");
  // The file is watched from now on: each new version with the time it was seen.
  const versions = [];
  let vue = version(fichierDonnees);
  const veille = setInterval(() => {
    const v = version(fichierDonnees);
    if (v !== vue) versions.push({ quand: performance.now(), v });
    vue = v;
  }, 10);

  // A burst of colours, the last one blue, sent as one sequence of pointer actions at the
  // tiles' places (a click draws the panel again, with new tiles in the same places).
  // `dernier` is when the burst was sent, so no later than its last click.
  const centres = [];
  for (const couleur of ["Rouge", "Vert", "Bleu"]) {
    const e = await elementTexte("#panneau .teinte", couleur);
    centres.push(await session.executer(`arguments[0].scrollIntoView({ block: 'nearest' });
      const r = arguments[0].getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`, [{ [CLE_ELEMENT]: e }]));
  }
  // The page's own clock times its clicks and the saves it sends: on a busy machine the
  // clicks of one burst may reach the page more than 800 ms apart, and each part of the burst
  // is then saved on its own, as it should be.
  await session.executer(`window.__clics = []; window.__enregistrements = [];
    document.addEventListener('click', () => window.__clics.push(Math.round(performance.now())), true);
    const vrai = invoke;
    window.invoke = (nom, args) => {
      if (nom === 'enregistrer') window.__enregistrements.push(Math.round(performance.now()));
      return vrai(nom, args);
    };`);
  const dansLaPage = () => session.executer("return { clics: window.__clics, enregistrements: window.__enregistrements };");
  const dernier = performance.now();
  await session.actionsSouris(centres.flatMap(([x, y]) => [{ type: "pointerMove", duration: 0, origin: "viewport", x, y },
    { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]));
  try {
    await boitier.attendre((c) => aux(c, PAR, [255, 0, 0, 255, 0]) && aux(c, FACE, AMBRE) && aux(c, CONTRE, [...AMBRE, 0]),
      "blue on the PAR, amber on the others", { depuis: dernier - 2000 });
    await photo("e2e-lampes-panneau.png");
    // The save after the last click on disk, then one second more for any other write.
    await jusqua(async () => {
      const p = await dansLaPage();
      return p.clics.length === 3 && p.enregistrements.some((e) => e > p.clics[2]) && versions.length >= p.enregistrements.length;
    }, "the document was never saved after the last click", 10000);
    await new Promise((r) => setTimeout(r, 1000));
  } finally {
    clearInterval(veille);
  }
  const { clics, enregistrements } = await dansLaPage();
  const vu = `clicks at ${clics.join(", ")} ms, saves sent at ${enregistrements.join(", ")} ms, `
    + `${versions.length} writes on disk`;
  assert.equal(clics.length, 3, vu);
  // Each save 800 ms after the last click before it, none twice for the same clicks, the
  // last after the last click, and each written once.
  enregistrements.forEach((e, k) => {
    const avant = clics.filter((c) => c < e);
    assert.ok(avant.length > 0 && e - avant.at(-1) >= 799, `a save sooner than 800 ms after a click: ${vu}`);
    if (k > 0) assert.ok(clics.some((c) => c > enregistrements[k - 1] && c < e), `saved twice for the same clicks: ${vu}`);
  });
  assert.ok(enregistrements.at(-1) > clics.at(-1), vu);
  assert.equal(versions.length, enregistrements.length, `each save written once: ${vu}`);
  const d = documentSurDisque();
  assert.deepEqual(d.scene.par.couleur, [0, 0, 255, 0]);
  assert.equal(d.scene.par.allumee, true);
  assert.deepEqual(d.scene.face.couleur, [255, 120, 0, 0]);
  assert.deepEqual(d.lampes.map((l) => l.id), ["face", "par", "contre"]);
});

test("a lamp dragged on the plan, then moved by a key, keeps its place in the document's plan", async () => {
  await cliquer('.rail-lien[data-vue="plan"]');
  const depart = await jusqua(() => session.executer(
    `const b = document.querySelector('.plan-lampe[data-exemplaire="face"]');
     const t = document.querySelector('.plan-tableau').getBoundingClientRect();
     const r = b && b.getBoundingClientRect();
     return document.body.dataset.vue === 'plan' && t.width > 100 && r &&
       { x: r.left + r.width / 2, y: r.top + r.height / 2, t: { x: t.left, y: t.top, l: t.width, h: t.height } };`),
  "the plan is not shown");
  assert.equal(await texte("#titre-vue"), "Plan de la salle");
  const { t } = depart;
  // Three lamps without places hang on the truss: x 0.3, 0.5, 0.7 at y 0.27.
  assert.ok(Math.abs((depart.x - t.x) / t.l - 0.3) < 0.01 && Math.abs((depart.y - t.y) / t.h - 0.27) < 0.01,
    `face hangs at ${JSON.stringify(depart)}`);

  // The real pointer, as a user drags: press on the lamp, move in steps, release.
  const cible = { x: Math.round(t.x + 0.2 * t.l), y: Math.round(t.y + 0.6 * t.h) };
  const fenetre = await programme.fenetre();
  const vers = (x, y) => ["mousemove", "--window", fenetre, String(Math.round(x)), String(Math.round(y)), "sleep", "0.05"];
  commande("wmctrl", ["-i", "-a", fenetre]);
  commande("xdotool", [...vers(depart.x, depart.y), "mousedown", "1", "sleep", "0.05", ...vers(depart.x - 20, depart.y + 10),
    ...vers((depart.x + cible.x) / 2, (depart.y + cible.y) / 2), ...vers(cible.x, cible.y), "mouseup", "1"]);
  const attendu = { x: (cible.x - t.x) / t.l, y: (cible.y - t.y) / t.h };
  const place = await jusqua(() => session.executer("return D.plan.face;"), "the lamp was not dropped");
  assert.ok(Math.abs(place.x - attendu.x) < 0.005 && Math.abs(place.y - attendu.y) < 0.005,
    `dropped at ${JSON.stringify(place)}, expected ${JSON.stringify(attendu)}`);
  // Releasing a dragged lamp also chooses it.
  assert.equal(await texte("#panneau h2"), "Face jardin");
  await jusqua(() => {
    const p = documentSurDisque().plan?.face;
    return p && Math.abs(p.x - place.x) < 1e-6 && Math.abs(p.y - place.y) < 1e-6;
  }, "the dropped place never reached donnees.json", 5000);

  // Shift + Right moves the focused lamp 0.05 across.
  await session.executer("document.querySelector('.plan-lampe[data-exemplaire=\"face\"]').focus();");
  await touches(programme, "shift+Right");
  const bougee = await jusqua(async () => {
    const p = await session.executer("return D.plan.face;");
    return p.x !== place.x && p;
  }, "the key did not move the lamp");
  assert.ok(Math.abs(bougee.x - (place.x + 0.05)) < 1e-6 && bougee.y === place.y, JSON.stringify(bougee));
  await jusqua(() => Math.abs(documentSurDisque().plan?.face?.x - bougee.x) < 1e-6, "the key move never reached donnees.json", 5000);
  const d = documentSurDisque();
  assert.deepEqual(Object.keys(d.plan), ["face"]);
  await photo("e2e-plan.png");
});

test("the blackout button darkens the frame sent and lights the room again", async () => {
  // The button changes at once; a poll answered meanwhile may show the old state for a tick.
  const noir = performance.now();
  await appuyer("#noir");
  await boitier.attendre(sombre, "the dark frame", { depuis: noir });
  await jusqua(async () => (await texte("#noir-nom")) === "Rallumer" &&
    session.executer("return dernierApercu.eteint === true;"), "the button and the poll never showed the blackout");
  // The button says its state in its data too, as the 3-D view's copy of it reads it.
  await jusqua(() => session.executer("return document.getElementById('noir').dataset.eteint === 'true';"),
    "the blackout button's data does not say the room is dark");

  const rallume = performance.now();
  await appuyer("#noir");
  await boitier.attendre((c) => aux(c, PAR, [255, 0, 0, 255, 0]) && aux(c, FACE, AMBRE),
    "the room lit again", { depuis: rallume });
  await jusqua(async () => (await texte("#noir-nom")) === "Tout éteindre", "the button never showed the lit form");
  assert.equal(await session.executer("return document.getElementById('noir').dataset.eteint;"), "false");
});

// The modal window's title, text and buttons, or null when it is hidden.
const fenetreModale = () => session.executer(
  `const f = document.getElementById('fenetre');
   return f.hidden ? null : {
     titre: f.querySelector('h2').textContent, texte: f.querySelector('p').textContent,
     boutons: [...f.querySelectorAll('.boite-boutons button')].map((b) => [b.textContent, b.classList.contains('principal')]) };`);

test("a close request asks first; Annuler keeps the program, Fermer et éteindre ends it with code 0 and the lamps dark", async () => {
  const fenetre = await programme.fenetre();
  const attendue = {
    titre: "Fermer Orvanel\u00a0?", texte: "Les lampes vont s’éteindre.",
    boutons: [["Annuler", false], ["Fermer et éteindre", true]],
  };
  commande("wmctrl", ["-i", "-c", fenetre]);
  assert.deepEqual(await jusqua(fenetreModale, "no confirmation after wmctrl -c"), attendue);
  await cliquerTexte("#fenetre .boite-boutons button", "Annuler");
  await jusqua(async () => (await fenetreModale()) === null, "Annuler did not close the window");
  assert.ok(programme.enCours());

  commande("wmctrl", ["-i", "-a", fenetre]);
  xdotoolSansRepetition(["key", "alt+F4"]);
  assert.deepEqual(await jusqua(fenetreModale, "no confirmation after Alt + F4"), attendue);
  await photo("e2e-fermer.png");
  // The program may end before the click is answered.
  const fin = performance.now();
  await cliquerTexte("#fenetre .boite-boutons button", "Fermer et éteindre").catch(() => {});
  assert.equal(await programme.code(), 0);
  await boitier.attendre(sombre, "the dark frames of the end", { depuis: fin });
});
