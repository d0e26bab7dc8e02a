// The window "main": maximised at start, 1280 × 760 once restored, never below 1024 × 620,
// showing the screen served from the embedded files.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { Programme, capture, commande, jusqua, proprietes } from "./programme.mjs";

let programme;
let fenetre;

before(async () => {
  programme = await Programme.ouvrir();
  fenetre = await programme.fenetre();
});
after(async () => { await programme?.fermer(); });

const taillePage = () => programme.session.executer("return [window.innerWidth, window.innerHeight];");

test("the window opens maximised with its title and the screen", async () => {
  const etat = await jusqua(() => {
    const e = proprietes(fenetre, "_NET_WM_STATE");
    return /MAXIMIZED_VERT/.test(e) && /MAXIMIZED_HORZ/.test(e) && e;
  }, "the window is not maximised");
  assert.doesNotMatch(etat, /FULLSCREEN|HIDDEN/);
  assert.match(proprietes(fenetre, "WM_NAME"), /"Orvanel"/);
  const [largeur, hauteur] = await taillePage();
  assert.equal(largeur, 1600);
  assert.ok(hauteur > 900 && hauteur < 1000, `height ${hauteur}`);

  const page = await programme.session.executer(
    `return {titre: document.title, langue: document.documentElement.lang,
             vue: document.body.dataset.vue, adresse: location.href,
             boitier: document.getElementById("boitier-texte") !== null,
             style: getComputedStyle(document.body).backgroundColor};`);
  assert.deepEqual(page, {
    titre: "Orvanel", langue: "fr", vue: "lampes", adresse: "orvanel://localhost/index.html",
    boitier: true, style: "rgb(9, 11, 15)",
  });
  // The page's background under the lamp cards, once painted.
  await capture("e2e-fenetre.png", { x: 300, y: 860, couleur: "srgb(9,11,15)" });
});

test("the window declares its minimum size and no maximum", () => {
  const indications = proprietes(fenetre, "WM_NORMAL_HINTS");
  assert.match(indications, /minimum size: 1024 by 620/);
  assert.doesNotMatch(indications, /maximum size/);
});

test("restored it is 1280 × 760, and it cannot be made smaller than 1024 × 620", async () => {
  commande("wmctrl", ["-i", "-r", fenetre, "-b", "remove,maximized_vert,maximized_horz"]);
  await jusqua(async () => {
    const [l, h] = await taillePage();
    return l === 1280 && h === 760;
  }, "the restored size is not 1280 × 760");

  commande("xdotool", ["windowsize", fenetre, "600", "400"]);
  await new Promise((r) => setTimeout(r, 500));
  const [l, h] = await taillePage();
  assert.ok(l >= 1024 && h >= 620, `shrunk to ${l} × ${h}`);
});
