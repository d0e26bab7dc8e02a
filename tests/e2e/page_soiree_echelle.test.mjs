// The evening page at GDK_SCALE=2: the hover of dragged files arrives in the window's
// physical pixels and the page divides it by the device pixel ratio, so that the insertion
// line lies under the pointer; the drop arrives in page pixels. Names that look like markup
// are shown as their words.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";
import { test } from "node:test";

import { allerA, attendreEcran } from "./ecran.mjs";
import { commande, construction, fenetreDe, jusqua } from "./programme.mjs";
import { dossierDonnees, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

// Twelve seconds of clicks at 120 beats a minute, at a pitch of its own.
function musique(fichier, frequence) {
  const battement = path.join(path.dirname(fichier), `battement-${frequence}.wav`);
  execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", battement, "synth", "0.03", "sine", String(frequence),
    "fade", "0", "0.03", "0.02", "pad", "0", "0.47"]);
  execFileSync("sox", [battement, fichier, "repeat", "23"]);
}

test("at GDK_SCALE=2 the hover's physical pixels put the insertion line under the pointer; names stay text", async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json") });
  const dossier = dossierDonnees(essai);
  mkdirSync(path.join(dossier, "musiques"), { recursive: true });
  const noms = ["Un.wav", "<img src=x>Deux.wav", "Trois.wav"];
  const ailleurs = path.join(essai.racine, "ailleurs");
  mkdirSync(ailleurs);
  noms.forEach((n, i) => musique(path.join(ailleurs, n), 700 + 100 * i));
  for (const n of noms) execFileSync("cp", [path.join(ailleurs, n), path.join(dossier, "musiques", n)]);
  const dehors = path.join(essai.racine, "depot");
  mkdirSync(dehors);
  ["Delta.wav", "Echo.wav"].forEach((n, i) => musique(path.join(dehors, n), 1800 + 300 * i));
  essai.env.GDK_SCALE = "2";
  const autre = await ouvrirAvecBoitier(essai);
  const s = autre.programme.session;
  try {
    await s.delaiScripts(120000);
    await attendreEcran(s);
    assert.equal(await s.executer("return devicePixelRatio;"), 2);
    const soiree = await s.executerAsync(`const fin = arguments[arguments.length - 1];
      (async () => { const c = await invoke('creer_soiree', { nom: 'Double' });
        await invoke('soiree_ajouter', { id: c.id, musiques: arguments[0], apres: null }); return c.id; })().then(fin, (e) => fin({ erreur: String(e) }));`, [noms]);
    assert.equal(typeof soiree, "string", JSON.stringify(soiree));
    await allerA(s, "soiree");
    await jusqua(() => s.executer("return document.querySelectorAll('#soiree .morceau').length === 3;"), "the rows did not show", 20000);
    // A name that looks like markup is shown as its words.
    assert.deepEqual(await s.executer(`const l = document.querySelectorAll('#soiree .morceau')[1];
      return [l.querySelector('.titre').textContent, document.querySelectorAll('#soiree img').length];`), ["<img src=x>Deux", 0]);
    // The rows change height while their music is being looked at (slowly on a loaded machine):
    // the target is taken once the rows have held still for a second.
    const rangees = () => s.executer(`const l = document.querySelectorAll('#soiree .morceau')[1];
      l.scrollIntoView({ block: 'center' });
      return JSON.stringify([...document.querySelectorAll('#soiree .morceau')].map((x) => { const b = x.getBoundingClientRect(); return [b.top, b.bottom]; }));`);
    let vues = [];
    await jusqua(async () => {
      vues = [...vues, await rangees()].slice(-4);
      await attendre(300);
      return vues.length === 4 && vues.every((x) => x === vues[0]);
    }, "the rows did not hold still", 60000);
    const cible = await s.executer(`const r = document.querySelectorAll('#soiree .morceau')[1].getBoundingClientRect();
      return [r.left + r.width / 2, r.top + 6];`);
    // The drag in the window's physical pixels.
    const f = await autre.programme.fenetre();
    const fichiers = ["Delta.wav", "Echo.wav"].map((n) => path.join(dehors, n));
    await s.executer(`window.__glisse = []; window.__depots = [];
      window.coquille.fenetre.onDragDrop((e) => window.__glisse.push(e.payload));
      window.coquille.listen('musiques-deposees', (e) => window.__depots.push(e.payload));`);
    let trait = null;
    const source = spawn(path.join(construction, "tests/e2e/source_depot"), fichiers, { env: { ...autre.programme.env, GDK_SCALE: "1" }, stdio: ["ignore", "pipe", "inherit"] });
    try {
      let pret = "";
      source.stdout.on("data", (d) => { pret += d; });
      await jusqua(() => pret.includes("pret"), "the drag source did not open");
      const fs = await jusqua(() => fenetreDe(source.pid), "no drag source window");
      // Out of the way of the rows: over the rail and the list of evenings.
      commande("xdotool", ["windowmove", "--sync", fs, "10", "600"]);
      await attendre(300);
      const g = Object.fromEntries(commande("xdotool", ["getwindowgeometry", "--shell", fs]).trim().split("\n").map((l) => l.split("=")));
      const [sx, sy] = [Number(g.X) + Number(g.WIDTH) / 2, Number(g.Y) + Number(g.HEIGHT) / 2];
      commande("xdotool", ["mousemove", String(sx), String(sy), "mousedown", "1"]);
      await attendre(200);
      for (const [ex, ey] of [[sx + 20, sy - 20], [sx + 60, sy - 60], [sx + 200, sy - 100]]) {
        commande("xdotool", ["mousemove", String(ex), String(ey)]);
        await attendre(200);
      }
      for (const [ex, ey] of [[cible[0] + 20, cible[1] + 20], [cible[0] + 3, cible[1] + 3], cible]) {
        commande("xdotool", ["mousemove", "--window", f, String(Math.round(ex * 2)), String(Math.round(ey * 2))]);
        await attendre(200);
      }
      // On a loaded machine the page may hear the last moves late: release only once it has.
      await jusqua(() => s.executer(`const o = window.__glisse.filter((e) => e.type === 'over').at(-1);
        return !!o && Math.abs(o.position.y / 2 - arguments[0]) <= 3;`, [cible[1]]), "no hover over the target", 15000).catch(() => {});
      // The page's own insertion line while the pointer hovers there (after the drop the page is
      // busy adding the files, and the rows move).
      trait = await jusqua(() => s.executer(`const t = document.querySelector('.soiree-trait'); const l = document.querySelectorAll('#soiree .morceau');
        const v = { montre: !t.hidden, haut: t.offsetTop, entre: [l[0].offsetTop + l[0].offsetHeight, l[1].offsetTop] };
        return v.montre ? v : null;`), "no insertion line under the hover", 15000).catch(() => null);
      commande("xdotool", ["mouseup", "1"]);
      // The source hands the files over after the release: it stays until the drop is told.
      await jusqua(() => s.executer("return window.__depots.length > 0;"), "the drop was not announced", 20000).catch(() => {});
    } finally {
      source.kill();
    }
    const depot = await jusqua(() => s.executer("return window.__depots[0] || null;"), "the drop was not announced");
    const survol = await s.executer("return window.__glisse.filter((e) => e.type === 'over').map((e) => e.position).at(-1);");
    assert.ok(Math.abs(survol.y / 2 - cible[1]) <= 3, JSON.stringify({ survol, cible }));
    assert.ok(trait && trait.haut >= trait.entre[0] - 3 && trait.haut <= trait.entre[1], JSON.stringify(trait));
    assert.ok(Math.abs(depot.y - cible[1]) <= 3, JSON.stringify({ depot, cible }));
    // The drop itself went to the evening shown through the window's drop routing.
    await s.executer("Soiree.finSurvol();");
    const ordre = () => {
      const v = JSON.parse(readFileSync(path.join(dossier, "soirees", `${soiree}.json`), "utf8"));
      return v.morceaux.map((m) => JSON.parse(readFileSync(path.join(dossier, "actes", `${m.acte}.json`), "utf8")).musique);
    };
    await jusqua(() => ordre().length === 5, "the dropped files were not added", 30000);
    assert.deepEqual(ordre(), ["Un.wav", "Delta.wav", "Echo.wav", "<img src=x>Deux.wav", "Trois.wav"]);
  } finally {
    autre.boitier.arreter();
    await autre.programme.fermer();
  }
});
