// Files dragged from another program onto the window: the page hears the drag (enter, over,
// leave, drop with the pointer position, never a path) and handles no drop of its own; the
// dropped paths reach the core.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";
import { after, before, test } from "node:test";

import { Programme, commande, construction, fenetreDe, jusqua } from "./programme.mjs";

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

// Opens a window offering the files, as a file manager would, and gives the centre of it.
async function ouvrirSource() {
  const source = spawn(path.join(construction, "tests/e2e/source_depot"), fichiers,
    { env: programme.env, stdio: ["ignore", "pipe", "inherit"] });
  let pret = "";
  source.stdout.on("data", (d) => { pret += d; });
  await jusqua(() => pret.includes("pret"), "the drag source did not open");
  const id = await jusqua(() => fenetreDe(source.pid), "no drag source window");
  const g = commande("xdotool", ["getwindowgeometry", "--shell", id]);
  const v = Object.fromEntries(g.trim().split("\n").map((l) => l.split("=")));
  return { source, centre: [Number(v.X) + Number(v.WIDTH) / 2, Number(v.Y) + Number(v.HEIGHT) / 2] };
}

// Drags the files from a new source window to (x, y) of the screen, then back when `revenir`,
// and releases.
async function glisser(x, y, revenir) {
  const { source, centre: [sx, sy] } = await ouvrirSource();
  try {
    commande("xdotool", ["mousemove", String(sx), String(sy), "mousedown", "1"]);
    await attendre(200);
    const etapes = [[sx - 20, sy - 20], [sx - 60, sy - 60], [(sx + x) / 2, (sy + y) / 2], [x + 10, y + 10], [x, y]];
    if (revenir) etapes.push([(sx + x) / 2, (sy + y) / 2], [sx, sy]);
    for (const [ex, ey] of etapes) {
      commande("xdotool", ["mousemove", String(Math.round(ex)), String(Math.round(ey))]);
      await attendre(150);
    }
    commande("xdotool", ["mouseup", "1"]);
    await attendre(300);
  } finally {
    source.kill();
  }
}

const evenements = () => programme.session.executer("return window.__glisse.map((e) => e.payload);");

test("a drag that leaves without dropping: the page hears enter, over and leave", async () => {
  await glisser(400, 400, true);
  const recus = await jusqua(() => evenements().then((e) => e.at(-1)?.type === "leave" && e),
    "the page did not hear the drag leave");
  assert.equal(recus[0].type, "enter");
  assert.ok(recus.some((e) => e.type === "over"));
  assert.ok(recus.every((e) => e.type === "leave" || (e.position && Object.keys(e).length === 2)));
  if (programme.double) assert.doesNotMatch(programme.sortie(), /double: depot/);
});

test("a drop hands the paths to the core and the position to the page, nothing else", async () => {
  await programme.session.executer("window.__glisse = [];");
  await glisser(400, 400, false);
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
