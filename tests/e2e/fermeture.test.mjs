// Closing and ending: a close request is put to a page that listens for it and the window
// stays; a page that cannot answer lets the close end the program; `quitter`, SIGTERM and the
// other signals end it through the same exit path with code 0.
import assert from "node:assert/strict";
import { afterEach, test } from "node:test";

import { Programme, commande, jusqua, lancerDirect, dossierEssai, fenetreDe } from "./programme.mjs";

let programme;
afterEach(async () => {
  await programme?.fermer();
  programme = null;
});

// The test core says on its output that its exit event ran: once, whatever ended the program.
function finTraiteeUneFois(sortie) {
  assert.equal(sortie.match(/double: traiter_fin/g)?.length, 1, sortie);
}

test("a close request goes to the page that listens for it; the window stays", async () => {
  programme = await Programme.ouvrir();
  const fenetre = await programme.fenetre();
  await programme.session.executerAsync(
    `const fin = arguments[arguments.length - 1];
     window.__fermetures = [];
     window.coquille.listen("fermeture-demandee", (e) => window.__fermetures.push(e)).then(fin, fin);`);
  for (let fois = 1; fois <= 2; ++fois) {
    commande("wmctrl", ["-i", "-c", fenetre]);
    const recues = await jusqua(() => programme.session.executer("return window.__fermetures;").then(
      (f) => f.length === fois && f), `close request ${fois} did not reach the page`);
    assert.deepEqual(recues.at(-1), { event: "fermeture-demandee", payload: null });
  }
  await new Promise((r) => setTimeout(r, 300));
  assert.ok(programme.enCours());
  assert.equal(fenetreDe(programme.pid()), fenetre);
});

test("quitter ends the program with code 0 through the exit path", async () => {
  programme = await Programme.ouvrir();
  const r = await programme.session.invoke("quitter").catch((e) => ({ perdu: e.message }));
  assert.ok(!r.erreur, JSON.stringify(r));
  assert.equal(await programme.code(), 0);
});

test("SIGTERM ends the program with code 0 through the same exit path", async () => {
  programme = await Programme.ouvrir();
  await programme.fenetre();
  process.kill(programme.pid(), "SIGTERM");
  assert.equal(await programme.code(), 0);
});

test("SIGINT and SIGHUP end it the same way", async () => {
  for (const signal of ["SIGINT", "SIGHUP"]) {
    const essai = dossierEssai();
    const p = lancerDirect(essai.env);
    try {
      await p.fenetre();
      p.processus.kill(signal);
      assert.equal(await p.code, 0, `${signal}: ${p.erreurs()}`);
    } finally {
      essai.effacer();
    }
  }
});

test("when the page's process is gone, a close request ends the program", async () => {
  programme = await Programme.ouvrir();
  const fenetre = await programme.fenetre();
  await programme.session.executerAsync(
    `const fin = arguments[arguments.length - 1];
     window.coquille.listen("fermeture-demandee", () => {}).then(fin, fin);`);
  const web = programme.processusWeb();
  assert.ok(web, "no web process found");
  process.kill(Number(web), "SIGKILL");
  await new Promise((r) => setTimeout(r, 500));
  commande("wmctrl", ["-i", "-c", fenetre]);
  assert.equal(await programme.code(), 0);
});

test("around the test core, quitter and each signal run the exit event once", async () => {
  programme = await Programme.ouvrir({}, { double: true });
  await programme.session.invoke("quitter").catch(() => {});
  assert.equal(await programme.code(), 0);
  finTraiteeUneFois(programme.sortie());
  for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
    const essai = dossierEssai();
    const p = lancerDirect(essai.env, [], { double: true });
    try {
      await p.fenetre();
      p.processus.kill(signal);
      assert.equal(await p.code, 0, `${signal}: ${p.erreurs()}`);
      finTraiteeUneFois(p.sortie());
    } finally {
      essai.effacer();
    }
  }
});

// The test core's setup can be told to fail.
test("a failed setup stops the program with its text and a non-zero code", async () => {
  const essai = dossierEssai();
  try {
    const p = lancerDirect({ ...essai.env, ORVANEL_DOUBLE_ECHEC: "Dossier des données introuvable." }, [],
      { double: true });
    assert.notEqual(await p.code, 0);
    assert.match(p.erreurs(), /Dossier des données introuvable\./);
  } finally {
    essai.effacer();
  }
});
