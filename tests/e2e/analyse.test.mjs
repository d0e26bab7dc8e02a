// The music analysis from the page: `analyser_musique` on a 4-minute MP3 made with sox and
// lame in the program's music folder answers the analysis while the page hears "analyse"
// events; a second request answers from the cache; quitting during an analysis ends the
// program through its exit path without waiting for the analysis.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";

import { Programme, dossierDonnees, jusqua } from "./programme.mjs";

let programme;
afterEach(async () => {
  await programme?.fermer();
  programme = null;
});

// A click track at 120 BPM in the music folder: "essai.mp3" (through lame) or "essai.flac".
function preparerMusique(secondes, format = "mp3") {
  return (dossier) => {
    const musiques = path.join(dossier, "musiques");
    mkdirSync(musiques, { recursive: true });
    const clic = path.join(musiques, "clic.wav");
    execFileSync("sox", ["-r", "44100", "-n", "-c", "2", "-b", "16", clic,
      "synth", "0.02", "sine", "1500", "fade", "0", "0.02", "0.015", "pad", "0", "0.48"]);
    const piste = path.join(musiques, format === "mp3" ? "essai.wav" : `essai.${format}`);
    execFileSync("sox", [clic, piste, "repeat", String(secondes * 2 - 1)]);
    if (format === "mp3") execFileSync("lame", ["--quiet", "-b", "128", piste, path.join(musiques, "essai.mp3")]);
  };
}

// Starts listening to "analyse" in the page; the events gather in window.__analyses.
async function ecouterAnalyses(session) {
  await session.executerAsync(
    `const fin = arguments[arguments.length - 1];
     window.__analyses = [];
     window.coquille.listen("analyse", (e) => window.__analyses.push(e)).then(() => fin(true), (e) => fin(String(e)));`);
}

test("the page's analyser_musique answers the analysis and hears its progress", async () => {
  programme = await Programme.ouvrir({}, { preparer: preparerMusique(240) });
  const { session } = programme;
  await ecouterAnalyses(session);
  const r = await session.invoke("analyser_musique", { musique: "essai.mp3" });
  assert.ok(r.ok, JSON.stringify(r));
  // Key order as the page sees it (WebDriver's own transfer does not keep it).
  const cles = await session.executerAsync(
    `const fin = arguments[arguments.length - 1];
     window.coquille.invoke("analyser_musique", { musique: "essai.mp3" }).then(
       (a) => fin({ analyse: Object.keys(a), analyse_: window.__analyses.map((e) => Object.keys(e.payload)) }),
       (e) => fin(String(e)));`);
  assert.deepEqual(cles.analyse, ["format", "taille", "empreinte", "duree", "pas", "cretes", "temps", "forces"]);
  for (const c of cles.analyse_) assert.deepEqual(c, ["avancement", "musique"]);
  assert.equal(r.ok.format, 1);
  assert.equal(r.ok.pas, 0.02);
  assert.ok(Math.abs(r.ok.duree - 240) < 0.1, String(r.ok.duree));
  assert.ok(Math.abs(r.ok.cretes.length - 12000) <= 5, String(r.ok.cretes.length));
  assert.ok(r.ok.temps.length > 400, String(r.ok.temps.length));
  assert.equal(r.ok.temps.length, r.ok.forces.length);
  const evenements = await jusqua(() => session.executer("return window.__analyses;").then((e) => e.length > 0 && e),
    "no analyse event reached the page");
  for (const e of evenements) {
    assert.equal(e.event, "analyse");
    assert.equal(e.payload.musique, "essai.mp3");
    assert.ok(e.payload.avancement >= 0 && e.payload.avancement <= 1, JSON.stringify(e.payload));
  }
  assert.ok(existsSync(path.join(dossierDonnees(programme.env), "musiques", "essai.mp3.analyse")));

  // From the cache: the same answer, no event.
  const vus = evenements.length;
  assert.deepEqual(await session.invoke("analyser_musique", { musique: "essai.mp3" }), r);
  assert.equal((await session.executer("return window.__analyses;")).length, vus);

  assert.deepEqual(await session.invoke("analyser_musique", { musique: "../essai.mp3" }),
    { erreur: "Cette musique n'est pas dans le dossier des musiques." });
});

test("quitting during an analysis ends the program at once with code 0", async () => {
  programme = await Programme.ouvrir({}, { preparer: preparerMusique(1800, "flac") });
  const { session } = programme;
  await ecouterAnalyses(session);
  // Not awaited: the answer never comes, the program ends first.
  session.executer(`window.coquille.invoke("analyser_musique", { musique: "essai.flac" }).catch(() => {}); return 1;`);
  await jusqua(() => session.executer("return window.__analyses.length;"), "the analysis did not start");
  const debut = Date.now();
  session.invoke("quitter").catch(() => {});
  assert.equal(await programme.code(), 0);
  assert.ok(Date.now() - debut < 5000, `the exit took ${Date.now() - debut} ms`);
});
