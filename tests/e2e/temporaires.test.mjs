// The temporary file a save writes before it replaces the file ("<name>.nouveau") may find its
// name held by something else, left by another program or a crash: a FIFO, which would make
// an opening for writing wait for a reader for ever. Saving the document and an act through
// the real window never waits on it: the save lands, the FIFO's name is gone, and the window
// goes on answering.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, lstatSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { afterEach, test } from "node:test";

import { Programme, jusqua } from "./programme.mjs";
import { dossierDonnees, essaiAvec, fixture } from "./salle.mjs";

let programme;
afterEach(async () => {
  await programme?.fermer();
  programme = null;
});

const fifo = (chemin) => execFileSync("mkfifo", [chemin]);

// The page's own save of the document, as the screen makes it after a change.
const enregistrerParLaPage = () => programme.session.executerAsync(
  `const fin = arguments[arguments.length - 1];
   Promise.resolve(enregistrer()).then(fin, (e) => fin({ rejet: String(e) }));`);

const estUnFichier = (chemin) => existsSync(chemin) && lstatSync(chemin).isFile();

test("a FIFO in place of a temporary file: the document and an act are saved, the window keeps answering", async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json") });
  const dossier = dossierDonnees(essai);
  mkdirSync(path.join(dossier, "musiques"));
  execFileSync("sox", ["-n", "-r", "48000", "-c", "1", "-b", "16", path.join(dossier, "musiques", "Valse.wav"),
    "synth", "2", "sine", "440"]);
  fifo(path.join(dossier, "donnees.json.nouveau"));
  programme = await Programme.ouvrir({}, { essai });
  const session = programme.session;
  await jusqua(async () => session.executer("return dernierApercu !== null;"), "the screen did not start");

  assert.equal(await enregistrerParLaPage(), true);
  assert.ok(!existsSync(path.join(dossier, "donnees.json.nouveau")), "the FIFO is still there");
  assert.ok(estUnFichier(path.join(dossier, "donnees.json")));
  assert.equal(JSON.parse(readFileSync(path.join(dossier, "donnees.json"), "utf8")).lampes.length, 2);

  const acte = await session.invokeReussi("creer_acte", { nom: "Valse", musique: "Valse.wav" });
  const fichierActe = path.join(dossier, "actes", `${acte.id}.json`);
  fifo(`${fichierActe}.nouveau`);
  const modifie = await session.invoke("modifier_acte", { acte: { id: acte.id, nom: "Valse lente" } });
  assert.ok("ok" in modifie, JSON.stringify(modifie));
  assert.equal(JSON.parse(readFileSync(fichierActe, "utf8")).nom, "Valse lente");
  assert.ok(!existsSync(`${fichierActe}.nouveau`), "the FIFO is still there");

  // The window still answers its commands.
  assert.equal((await session.invokeReussi("actes")).length, 1);
});
