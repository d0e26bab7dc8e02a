// Files dragged from another program onto the window: the page hears the drag (enter, over,
// leave, drop with the pointer position, never a path) and handles no drop of its own; the
// dropped paths reach the core.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { glisserFichiers } from "./glisser.mjs";
import { Programme, jusqua } from "./programme.mjs";

let programme;
let fichiers;

before(async () => {
  programme = await Programme.ouvrir();
  await programme.fenetre();
  fichiers = ["un.mp3", "deux.flac"].map((n) => path.join(programme.essai.racine, n));
  for (const f of fichiers) writeFileSync(f, "pas vraiment de la musique");
  await programme.session.executerAsync(
    `const fin = arguments[arguments.length - 1];
     window.__glisse = [];
     window.__dom = 0;
     for (const t of ["dragenter", "dragover", "drop"]) addEventListener(t, () => window.__dom++, true);
     window.coquille.fenetre.onDragDrop((e) => window.__glisse.push(e)).then(fin, fin);`);
});
after(async () => { await programme?.fermer(); });

const evenements = () => programme.session.executer("return window.__glisse.map((e) => e.payload);");

test("a drag that leaves without dropping: the page hears enter, over and leave", async () => {
  await glisserFichiers(programme, fichiers, 400, 400, true);
  const recus = await jusqua(() => evenements().then((e) => e.at(-1)?.type === "leave" && e),
    "the page did not hear the drag leave");
  assert.equal(recus[0].type, "enter");
  assert.ok(recus.some((e) => e.type === "over"));
  assert.ok(recus.every((e) => e.type === "leave" || (e.position && Object.keys(e).length === 2)));
  if (programme.double) assert.doesNotMatch(programme.sortie(), /double: depot/);
});

test("a drop hands the paths to the core and the position to the page, nothing else", async () => {
  await programme.session.executer("window.__glisse = [];");
  await glisserFichiers(programme, fichiers, 400, 400, false);
  const recus = await jusqua(() => evenements().then((e) => e.some((x) => x.type === "drop") && e),
    "the page did not hear the drop");
  const depot = recus.find((x) => x.type === "drop");
  assert.equal(recus.at(-1), depot, JSON.stringify(recus));
  assert.deepEqual(Object.keys(depot).sort(), ["position", "type"]);
  assert.ok(Math.abs(depot.position.x - 400) <= 2, JSON.stringify(depot));
  assert.ok(depot.position.y > 350 && depot.position.y <= 400, JSON.stringify(depot));
  assert.ok(!recus.some((e) => e.type === "leave"));
  assert.equal(await programme.session.executer("return window.__dom;"), 0);
  assert.equal(await programme.session.adresse(), "orvanel://localhost/index.html");
  if (programme.double) {
    await jusqua(() => /double: depot 2 /.test(programme.sortie()), "the core did not get the drop");
  }
});
