// Sound end to end: the program starts without a sound server, and with one that never
// answers (the window shows and `version` answers within 6 s); the music dialogs driven with
// xdotool (a typed path gives the music name, Escape gives null or []); a real drop of a
// folder from another window gives the page the example drop, `importer_deposees` copies
// it with three "soiree" events, and the view never navigates.
// e2e: runs alone (it times the start against a sound server that never answers)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";
import { after, before, describe, test } from "node:test";

import { activerDialogue, xdotoolSansRepetition } from "./clavier.mjs";
import { glisserFichiers } from "./glisser.mjs";
import { Programme, commande, dossierDonnees, dossierEssai, jusqua } from "./programme.mjs";

// A short real music made by ffmpeg.
function musique(fichier, secondes = 1) {
  execFileSync("ffmpeg", ["-v", "error", "-y", "-f", "lavfi", "-i", `sine=frequency=440:duration=${secondes}`, fichier]);
}

// Seconds the program took by its own clock from its entry to the end of its setup (its
// start-up milestones, ORVANEL_JALONS=1), whatever the driver and the launch around it took.
function demarrageSelonLeProgramme(p) {
  const jalon = (nom) => {
    const m = p.erreurs().match(new RegExp(`^jalon ${nom} (\\d+)$`, "m"));
    assert.ok(m, `no milestone ${nom} in:\n${p.erreurs()}`);
    return Number(m[1]);
  };
  return (jalon("preparation") - jalon("main")) / 1e9;
}

describe("without a working sound server", () => {
  // Seconds from the program's entry to the end of its setup without a server: the reference
  // for the start on this machine (an instrumented build on a loaded machine starts slowly).
  let reference = 0;

  test("no server at all: the program starts and answers", async () => {
    const essai = dossierEssai();
    const p = await Programme.ouvrir({ PULSE_SERVER: `unix:${essai.racine}/aucun-serveur`, ORVANEL_JALONS: "1" }, { essai });
    try {
      await p.fenetre();
      assert.deepEqual(await p.session.invoke("version"), { ok: "0.14.5" });
      reference = demarrageSelonLeProgramme(p);
      assert.deepEqual(await p.session.invoke("musiques"), { ok: [] });
    } finally {
      await p.fermer();
    }
  });

  test("a server that accepts and never answers: the window shows and version answers within 6 s", async () => {
    const essai = dossierEssai();
    const prise = path.join(essai.racine, "muet");
    const muets = [];
    const serveur = createServer((s) => muets.push(s));  // accepted, never answered
    await new Promise((r) => serveur.listen(prise, r));
    const p = await Programme.ouvrir({ PULSE_SERVER: `unix:${prise}`, ORVANEL_JALONS: "1" }, { essai });
    try {
      await p.fenetre();
      assert.deepEqual(await p.session.invoke("version"), { ok: "0.14.5" });
      const duree = demarrageSelonLeProgramme(p);
      console.log(`the setup ended ${duree.toFixed(2)} s after the program's entry (${reference.toFixed(2)} s without a server)`);
      // The setup waits at most 5 s for the sound output: within 6 s of the program's entry on a
      // machine that starts it in 1 s, and never more than 5 s later than without a server.
      assert.ok(duree <= Math.max(6, reference + 5.5), `${duree} s`);
    } finally {
      await p.fermer();
      for (const s of muets) s.destroy();
      serveur.close();
    }
  });
});

describe("music files", () => {
  let programme;
  let session;
  let dehors;

  before(async () => {
    programme = await Programme.ouvrir();
    session = programme.session;
    await programme.fenetre();
    dehors = path.join(programme.essai.racine, "dehors");
    mkdirSync(dehors);
    await session.executer(
      `window.__evenements = [];
       for (const n of ["soiree", "musiques-deposees"])
         window.coquille.listen(n, (e) => window.__evenements.push(e));`);
  });
  after(async () => { await programme?.fermer(); });

  const evenements = () => session.executer("return window.__evenements;");

  // Starts a command in the page without waiting for it; its outcome lands in window.__fin.
  async function lancer(nom) {
    await session.executer(
      `window.__fin = undefined;
       window.coquille.invoke(arguments[0], {}).then((ok) => { window.__fin = { ok }; },
                                                    (erreur) => { window.__fin = { erreur }; });`, [nom]);
  }
  const fin = () => jusqua(() => session.executer("return window.__fin;"), "the command did not end", 20000);

  // The dialog window titled `titre`, once it is shown.
  const dialogue = (titre) => jusqua(() => {
    try {
      return commande("xdotool", ["search", "--onlyvisible", "--name", `^${titre}$`]).trim().split("\n")[0];
    } catch {
      return "";
    }
  }, `no dialog "${titre}"`);

  const ouvert = (titre) => {
    try {
      return commande("xdotool", ["search", "--onlyvisible", "--name", `^${titre}$`]).trim() !== "";
    } catch {
      return false;
    }
  };

  // Escape until the dialog is gone.
  async function echapper(titre) {
    for (let i = 0; i < 10 && ouvert(titre); ++i) {
      await activerDialogue(await dialogue(titre));
      xdotoolSansRepetition(["key", "Escape"]);
      await jusqua(() => !ouvert(titre), "", 2000).catch(() => {});
    }
  }

  // Types a path in the dialog's location field and confirms it.
  async function taper(titre, texte) {
    await activerDialogue(await dialogue(titre));
    xdotoolSansRepetition(["key", "ctrl+l"]);
    await attendre(500);
    xdotoolSansRepetition(["type", "--delay", "30", texte]);
    await attendre(500);
    xdotoolSansRepetition(["key", "Return"]);
  }

  test("choisir_musique: Escape answers null, a typed path the music's name", async () => {
    await lancer("choisir_musique");
    await dialogue("Choisir une musique");
    await echapper("Choisir une musique");
    assert.deepEqual(await fin(), { ok: null });

    musique(path.join(dehors, "Chanson.wav"));
    await lancer("choisir_musique");
    await taper("Choisir une musique", path.join(dehors, "Chanson.wav"));
    assert.deepEqual(await fin(), { ok: "Chanson.wav" });
    assert.ok(existsSync(path.join(dossierDonnees(programme.env), "musiques", "Chanson.wav")));
    assert.deepEqual(await session.invoke("musiques"), { ok: ["Chanson.wav"] });
  });

  test("choisir_musiques: Escape answers [], a typed path that music with its progress event", async () => {
    await lancer("choisir_musiques");
    await dialogue("Ajouter des musiques");
    await echapper("Ajouter des musiques");
    assert.deepEqual(await fin(), { ok: [] });

    musique(path.join(dehors, "Autre.mp3"));
    await session.executer("window.__evenements = [];");
    await lancer("choisir_musiques");
    await taper("Ajouter des musiques", path.join(dehors, "Autre.mp3"));
    assert.deepEqual(await fin(), { ok: ["Autre.mp3"] });
    assert.deepEqual(await evenements(),
      [{ event: "soiree", payload: { fait: 1, musique: "Autre.mp3", quoi: "copie", total: 1 } }]);
  });

  test("a folder dropped from another window is announced, then imported with three events", async () => {
    const dos = path.join(dehors, "dos");
    mkdirSync(path.join(dos, "sous"), { recursive: true });
    musique(path.join(dos, "b.mp3"));
    musique(path.join(dos, "A.wav"));
    musique(path.join(dos, "sous", "C.flac"));
    for (const n of ["notes.txt", "desktop.ini", ".cache"]) writeFileSync(path.join(dos, n), "x");
    await session.executer("window.__evenements = [];");

    await glisserFichiers(programme, [dos], 400, 400);
    const annonce = (await jusqua(() => evenements().then((e) => e.find((x) => x.event === "musiques-deposees")),
      "the drop was not announced")).payload;
    assert.deepEqual(annonce.musiques, ["A.wav", "b.mp3", "C.flac"]);
    assert.deepEqual(annonce.refusees, ["notes.txt"]);
    assert.equal(typeof annonce.depot, "number");
    assert.ok(Math.abs(annonce.x - 400) <= 2 && annonce.y > 350 && annonce.y <= 400, JSON.stringify(annonce));

    const r = await session.invoke("importer_deposees", { depot: annonce.depot });
    assert.deepEqual(r, { ok: { musiques: ["A.wav", "b.mp3", "C.flac"], refusees: [] } });
    const copies = (await evenements()).filter((e) => e.event === "soiree").map((e) => e.payload);
    assert.deepEqual(copies, ["A.wav", "b.mp3", "C.flac"].map((m, i) => ({ fait: i + 1, musique: m, quoi: "copie", total: 3 })));
    const dossier = path.join(dossierDonnees(programme.env), "musiques");
    for (const m of ["A.wav", "b.mp3", "C.flac"]) assert.ok(readdirSync(dossier).includes(m), m);
    assert.equal(await session.adresse(), "orvanel://localhost/index.html");
  });
});
