// Closing and ending: a close request is put to a page that listens for it and the window
// stays; a page that cannot answer lets the close end the program; `quitter`, SIGTERM and the
// other signals end it through the same exit path with code 0.
import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { setTimeout as attendre } from "node:timers/promises";

import { activer } from "./clavier.mjs";
import { attendreDonnees, attendreEcran, attendreFenetre, attendreFermee, cliquerBouton, fr, titreFenetre } from "./ecran.mjs";
import { Programme, commande, jusqua, lancerDirect, dossierEssai, fenetreDe, nouveauProcessusWeb } from "./programme.mjs";
import { CHOIX_BOITIER_USB, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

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
  // Its start done: a page still starting after 2 s (a loaded machine) cannot ask, and the close
  // ends the program, which is another test's.
  await attendreEcran(programme.session);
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

// Holds the page's JS thread for `ms` (half a second by default), from just after the call
// returns (well within the 2 s a page has to take a close request, even on a loaded machine).
function occuperPage(session, ms = 500) {
  return session.executerAsync(`const [duree, fin] = arguments;
    setTimeout(() => { const debut = performance.now(); while (performance.now() - debut < duree); }, 20);
    fin();`, [ms]);
}

// On a busy page a real click waits in the web view while the close request goes straight
// through: the question opens first and the click reaches the page after it. The click still
// moves the master slider where it was aimed, up to the lamps and the saved document, and the
// question stays until it is answered. The page's JS thread is held for half a second by the test,
// as a loaded machine holds it in the first seconds after a start.
test("a click given before the close question opened acts where it was aimed and leaves the question open", async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
  let boitier;
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  try {
    const { session } = programme;
    await attendreEcran(session);
    await session.invokeReussi("plein_feu");
    const f = await activer(programme);
    // The page's own times of what it took: the close request, each input of the slider.
    await session.executer(`window.__vu = { question: [], curseur: [] };
      window.coquille.listen("fermeture-demandee", () => window.__vu.question.push(performance.now()));
      document.getElementById("general").addEventListener("input", (e) => window.__vu.curseur.push(performance.now()));`);
    const [gauche, largeur, y] = await session.executer(`const r = document.getElementById("general").getBoundingClientRect();
      return [r.left, r.width, Math.round(r.top + r.height / 2)];`);
    // The point of the track (its thumb is 17 px wide) where the slider reads about `part` of 100.
    const point = (part) => Math.round(gauche + 8.5 + (largeur - 17) * part);
    const general = () => session.executer(`return Number(document.getElementById("general").value);`);
    // A loaded machine may hand a click to the page before the close request: a round whose
    // clicks were all taken before the question is tried again.
    let retenus = 0;
    let avant = 100;
    for (let tour = 0; tour < 3 && retenus === 0; ++tour) {
      for (const [part, delai] of [[0.2, 50], [0.4, 170], [0.6, 290], [0.8, 400]]) {
        avant = await general();
        await session.executer("window.__vu.question.length = 0; window.__vu.curseur.length = 0;");
        await occuperPage(session);
        commande("xdotool", ["mousemove", "--window", f, String(point(part)), String(y), "click", "1"]);
        await attendre(delai);
        commande("wmctrl", ["-i", "-c", f]);
        await attendreFenetre(session, "Fermer Orvanel ?");
        const vu = await jusqua(() => session.executer("return window.__vu.curseur.length ? window.__vu : null;"),
          `the click at ${part} of the slider was lost`, 5000);
        if (vu.curseur[0] > vu.question[0]) ++retenus;
        const valeur = await general();
        assert.ok(Math.abs(valeur - part * 100) <= 2, `the slider reads ${valeur} after a click at ${part} of it`);
        await boitier.attendre((c) => Math.abs(c[0] - (255 * valeur) / 100) <= 2, `the lamp at ${valeur} %`);
        assert.equal(await titreFenetre(session), fr("Fermer Orvanel ?"), `the question went with the click at ${part}`);
        await cliquerBouton(session, "Annuler");
        await attendreFermee(session);
      }
    }
    assert.ok(retenus > 0, "no click reached the page after the question opened: the test did not hold any");
    // Keys held the same way (behind a first one the page takes before the question) neither
    // answer the question (Enter on its focused main button would close the program) nor
    // dismiss it (Escape); a last harmless key tells they have all been taken.
    await session.executer(`window.__touches = [];
      window.addEventListener("keydown", (e) => window.__touches.push([e.key, performance.now()]), true);`);
    // A loaded machine may hand the keys to the page before the close request: tried again then.
    let tenues = false;
    for (let essaiTouches = 0; essaiTouches < 3 && !tenues; ++essaiTouches) {
      await session.executer("window.__touches.length = 0; window.__vu.question.length = 0;");
      // Longer: the keys go through a program of their own, slow to start on a loaded machine.
      await occuperPage(session, 900);
      commande("xdotool", ["key", "shift", "Return", "space", "Escape", "x"]);
      await attendre(100);
      commande("wmctrl", ["-i", "-c", f]);
      await attendreFenetre(session, "Fermer Orvanel ?");
      const x = await jusqua(async () => !programme.enCours()
        || session.executer("return window.__touches.find(([touche]) => touche === 'x')?.[1];"), "the keys never reached the page", 5000);
      assert.ok(programme.enCours(), "a held key answered the question: the program closed");
      assert.equal(await titreFenetre(session), fr("Fermer Orvanel ?"), "held keys dismissed the question");
      tenues = x > (await session.executer("return window.__vu.question[0];"));
      await cliquerBouton(session, "Annuler");
      await attendreFermee(session);
    }
    assert.ok(tenues, "the keys reached the page before the question every time: the test held none");
    const derniere = await general();
    await attendreDonnees(programme.env, (d) => d.general === derniere, `the master level ${derniere} was not saved`);
    // Where a click given now puts the slider from the same value: where the held one put it.
    await session.executer("poserCurseur(document.getElementById('general'), arguments[0]);", [avant]);
    commande("xdotool", ["mousemove", "--window", f, String(point(0.8)), String(y), "click", "1"]);
    await jusqua(async () => (await general()) !== avant, "the click given now did not move the slider", 5000);
    assert.equal(await general(), derniere);
    // A press given once the question is there still closes it on its backdrop.
    commande("wmctrl", ["-i", "-c", f]);
    await attendreFenetre(session, "Fermer Orvanel ?");
    commande("xdotool", ["mousemove", "--window", f, "1500", "700", "click", "1"]);
    await attendreFermee(session);
  } finally {
    boitier.arreter();
  }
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
  // The program loads its page again at once: on an idle machine the new page may listen for the
  // close request within half a second, and would then put its question. The new web process is
  // held still from its start, so that no page is there to take the request.
  const nouveau = await nouveauProcessusWeb(programme, web);
  process.kill(Number(nouveau), "SIGSTOP");
  try {
    commande("wmctrl", ["-i", "-c", fenetre]);
    assert.equal(await programme.code(), 0);
  } finally {
    try {
      process.kill(Number(nouveau), "SIGKILL");
    } catch {
      // gone with the program
    }
  }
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
