// The track editor's memory over an evening of editing, in the real window: a room of three
// lamps, an act on an 11-minute music, the editor open. 1 000 changes in rounds of 100, made
// as the end-to-end test "what the editor sends comes back unchanged" makes them (drops, cuts,
// replaces, moves, stretches, removals on the whole room and on a lamp's lane, within the first
// 30 s, so that the act holds about 100 blocks, all in view; each round ends as the test does),
// each answered by the shell and drawn by the editor; then 10 minutes of the act playing with the editor open. Printed: the
// resident size of the program's web process with the editor open, after each round (with its
// peak sampled every half second) and after the play, and the program's own.
// Goal: the peak over the changes under twice the size with the editor open; the play adding
// under 50 MB.
// Shorter runs while developing: FRISE_MEMOIRE_TOURS (rounds, default 10), FRISE_MEMOIRE_JEU
// (seconds of play, default 600).
import { test } from "node:test";

import { GESTE_FRISE } from "../tests/e2e/geste_frise.mjs";
import { Programme, jusqua } from "../tests/e2e/programme.mjs";
import { demarrerPulsePret } from "../tests/e2e/salle.mjs";
import { charge, essaiSoireeLongue, resident } from "./soiree_longue.mjs";

const TOURS = Number(process.env.FRISE_MEMOIRE_TOURS || 10);
const CHANGEMENTS = 100;
const JEU = Number(process.env.FRISE_MEMOIRE_JEU || 600);
const ETENDUE = 30; // the seconds of the act the changes fall in, as in the end-to-end test's act

// One round of changes, made in the page through the show page's queue, then the round's
// clearing (the lamp's lane removed, three cue marks kept), as the end-to-end test ends.
// Answers, as JSON, the blocks on the tracks before the clearing and those in the page.
const TOUR = `const fin = arguments[arguments.length - 1];
  (async () => {
    const [n, etendue] = arguments;
    const L = longueurActe(acteChoisi, etatSpectacle);
    ${GESTE_FRISE}
    for (let i = 0; i < n; i += 1) {
      await changerActe((a) => {
        gesteFrise(a, i, L, etendue);
      });
    }
    const r = { blocs: Frise.etat().pistes.reduce((s, p) => s + p.blocs.length, 0), dessines: document.querySelectorAll('.frise .bloc').length };
    await changerActe((a) => { a.voies = (a.voies || []).filter((v) => v.lampes.join() !== 'par'); a.reperes = a.reperes.slice(0, 3); });
    return JSON.stringify(r);
  })().then(fin, (e) => fin(JSON.stringify({ erreur: String(e) })));`;

test("track editor: the web process's memory over 1 000 changes and 10 minutes of play", async () => {
  const essai = essaiSoireeLongue();
  const pulse = await demarrerPulsePret(essai.racine);
  const programme = await Programme.ouvrir({ PULSE_SERVER: pulse.serveur }, { essai });
  try {
    const session = programme.session;
    await session.delaiScripts(600000);
    await jusqua(() => session.executer("return documentPret();"), "the screen did not load", 60000);
    await session.executer("montrerVue('spectacle');");
    await session.executerAsync("const fin = arguments[arguments.length - 1]; preparer('soiree-longue').then(() => fin(true), (e) => fin(String(e)));");
    await jusqua(() => session.executer("return !!document.querySelector('.frise .frise-relief') && composition && Frise.etat().echelle > 0;"),
      "the editor did not open", 60000);
    // The music's analysis drawn on the ruler, and the page settled.
    await jusqua(() => session.executer("return !document.querySelector('.frise-statut').textContent;"), "the music was not analysed", 120000);
    await new Promise((r) => setTimeout(r, 3000));
    const web = await jusqua(() => programme.processusWeb(), "the web process");
    const mesure = () => ({ web: resident(web), programme: resident(programme.pid()) });
    const ouvert = mesure();
    console.log(`load: ${charge()}`);
    console.log(`editor open: web process ${ouvert.web} MB, program ${ouvert.programme} MB`);
    let pic = ouvert.web;
    let t0 = Date.now();
    for (let tour = 0; tour < TOURS; tour += 1) {
      const sondage = setInterval(() => { pic = Math.max(pic, resident(web)); }, 500);
      const r = JSON.parse(await session.executerAsync(TOUR, [CHANGEMENTS, ETENDUE], 600000).finally(() => clearInterval(sondage)));
      if (r.erreur) throw new Error(r.erreur);
      const m = mesure();
      pic = Math.max(pic, m.web);
      console.log(`after ${(tour + 1) * CHANGEMENTS} changes: web process ${m.web} MB, program ${m.programme} MB (${r.blocs} blocks at the round's end, ${r.dessines} in the page)`);
    }
    console.log(`changes: ${TOURS * CHANGEMENTS} in ${((Date.now() - t0) / 1000).toFixed(0)} s; peak of the web process ${pic} MB`
      + ` = ${(pic / ouvert.web).toFixed(2)} × its size with the editor open (goal < 2)`);
    // Play from the start, the editor open, the view following the playhead.
    await session.executerAsync("const fin = arguments[arguments.length - 1]; allerA(0).then(() => basculerLecture()).then(() => fin(true), (e) => fin(String(e)));");
    await jusqua(() => session.executer("return !!(etatSpectacle && etatSpectacle.joue);"), "the act did not play", 30000);
    const avantJeu = mesure();
    console.log(`before the play: web process ${avantJeu.web} MB, program ${avantJeu.programme} MB`);
    t0 = Date.now();
    let picJeu = avantJeu.web;
    for (let s = 1; s <= JEU; s += 1) {
      await new Promise((r) => setTimeout(r, t0 + s * 1000 - Date.now()));
      const m = mesure();
      if (!m.web) throw new Error(`the web process ended after ${s} s of play`);
      picJeu = Math.max(picJeu, m.web);
      if (s % 120 === 0 && s < JEU) console.log(`after ${s} s of play: web process ${m.web} MB, program ${m.programme} MB`);
    }
    const apres = mesure();
    console.log(`after ${JEU} s of play: web process ${apres.web} MB (peak ${picJeu} MB), program ${apres.programme} MB;`
      + ` the play added ${apres.web - avantJeu.web} MB (goal < 50)`);
    const [position, joue] = await session.executer("return [etatSpectacle && etatSpectacle.position, !!(etatSpectacle && etatSpectacle.joue)];");
    console.log(`the act at ${Number(position).toFixed(0)} s, playing ${joue}`);
    console.log(`load: ${charge()}`);
  } finally {
    await programme.fermer();
    pulse.processus.kill("SIGTERM");
  }
});
