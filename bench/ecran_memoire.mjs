// The screen's memory over an evening, in the real window: a room of three lamps, a busy act
// (about 110 blocks, as the editor's memory benchmark makes it) on an 11-minute music, the track
// editor open. The resident size of the program's web process is read every second through
//   1. the act playing for 10 minutes with the editor open (goal: after its first two minutes,
//      under 1 MB a minute);
//   2. the same play with the editor closed, for reference (5 minutes);
//   3. 400 operations, the act paused and a lamp's block chosen with the pointer, its panel open:
//      in turn a change made as the editor's gestures make them and a colour chosen in the
//      panel, and after every five a round of the five pages of the rail (lamps, plan, evening,
//      settings, show) (goal: over the second half, under 40 MB).
// Printed: the resident size over time and each phase's slope (least squares), and the load.
// The web view paints with Skia on the processor (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1): under Xvfb
// its other painter is Mesa's software GL, whose workers sometimes crash the web process on a
// busy machine; the memory the page keeps is the same either way. ECRAN_MEMOIRE_GL=1 keeps the
// GL painter. Shorter runs while developing: ECRAN_MEMOIRE_JEU and ECRAN_MEMOIRE_FERME (seconds
// of play), ECRAN_MEMOIRE_OPERATIONS.
import { readFileSync, readdirSync } from "node:fs";
import { test } from "node:test";

import { GESTE_FRISE } from "../tests/e2e/geste_frise.mjs";
import { Programme, commande, jusqua } from "../tests/e2e/programme.mjs";
import { demarrerPulsePret } from "../tests/e2e/salle.mjs";
import { charge, essaiSoireeLongue, resident } from "./soiree_longue.mjs";

const JEU = Number(process.env.ECRAN_MEMOIRE_JEU || 600);
const FERME = Number(process.env.ECRAN_MEMOIRE_FERME || 300);
const OPERATIONS = Number(process.env.ECRAN_MEMOIRE_OPERATIONS || 400);
const PAGES = ["lampes", "plan", "soiree", "reglages", "spectacle"];

const attendre = (ms) => new Promise((r) => setTimeout(r, ms));


// The least-squares slope, in MB a minute, of [seconds, MB] samples.
function pente(echantillons) {
  const n = echantillons.length;
  if (n < 2) return 0;
  const mx = echantillons.reduce((s, [x]) => s + x, 0) / n;
  const my = echantillons.reduce((s, [, y]) => s + y, 0) / n;
  let xy = 0;
  let xx = 0;
  for (const [x, y] of echantillons) {
    xy += (x - mx) * (y - my);
    xx += (x - mx) ** 2;
  }
  return xx ? (xy / xx) * 60 : 0;
}

// The web process's resident size every second, from now on, kept with the seconds since.
function releve(web) {
  const t0 = Date.now();
  const echantillons = [];
  const lire = () => {
    const mb = resident(web);
    if (mb) echantillons.push([(Date.now() - t0) / 1000, mb]);
    return mb;
  };
  lire();
  const minuterie = setInterval(lire, 1000);
  return {
    echantillons, lire, arreter: () => clearInterval(minuterie), depuis: (s) => echantillons.filter(([x]) => x >= s),
    entre: (a, b) => echantillons.filter(([x]) => x >= a && x < b),
  };
}

// The mean size of samples, in MB.
const moyenne = (echantillons) => echantillons.reduce((s, [, mb]) => s + mb, 0) / Math.max(1, echantillons.length);

// One play of `duree` seconds, the resident size printed every minute; answers the samples.
async function jouerPendant(quoi, web, duree) {
  const r = releve(web);
  const t0 = Date.now();
  for (let s = 60; s <= duree; s += 60) {
    await attendre(t0 + s * 1000 - Date.now());
    const mb = r.lire();
    if (!mb) throw new Error(`the web process ended during the ${quoi}`);
    console.log(`${quoi}, after ${s} s: web process ${mb} MB`);
  }
  await attendre(t0 + duree * 1000 - Date.now());
  r.arreter();
  return r;
}

// A round of changes made as the editor's gestures make them, in the page through the show
// page's queue.
const GESTES = `const fin = arguments[arguments.length - 1];
  (async () => {
    const [debut, n, etendue] = arguments;
    const L = longueurActe(acteChoisi, etatSpectacle);
    ${GESTE_FRISE}
    for (let i = debut; i < debut + n; i += 1) await changerActe((a) => { gesteFrise(a, i, L, etendue); });
    return Frise.etat().pistes.reduce((s, p) => s + p.blocs.length, 0);
  })().then(fin, (e) => fin(String(e)));`;

// One operation: a gesture's change (even numbers) or a colour of the panel (odd numbers),
// answered by the shell and drawn.
const OPERATION = `const fin = arguments[arguments.length - 1];
  (async () => {
    const [k] = arguments;
    if (k % 2) {
      const teintes = document.querySelectorAll('.frise-panneau .nuancier .teinte:not(.multicolore)');
      if (!teintes.length) return 'the panel shows no colour';
      teintes[((k - 1) / 2) % teintes.length].click();
    } else {
      const L = longueurActe(acteChoisi, etatSpectacle);
      ${GESTE_FRISE}
      await changerActe((a) => { gesteFrise(a, 100 + k / 2, L, 30); });
    }
    await fileActe.vide();
    return true;
  })().then(fin, (e) => fin(String(e)));`;

// A round of the rail's pages, each shown for two status polls.
const TOUR_DES_PAGES = `const fin = arguments[arguments.length - 1];
  (async () => {
    for (const v of ${JSON.stringify(PAGES)}) {
      document.querySelector('.rail-lien[data-vue="' + v + '"]').click();
      await new Promise((r) => setTimeout(r, 200));
    }
    return vueCourante();
  })().then(fin, (e) => fin(String(e)));`;

test("the screen's web process over an evening: a play with the editor open, pages, a block's panel", async () => {
  const essai = essaiSoireeLongue();
  const pulse = await demarrerPulsePret(essai.racine);
  const peinture = process.env.ECRAN_MEMOIRE_GL ? {} : { WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" };
  const programme = await Programme.ouvrir({ PULSE_SERVER: pulse.serveur, ...peinture }, { essai });
  try {
    const session = programme.session;
    const page = (corps) => session.executerAsync(`const fin = arguments[arguments.length - 1];
      (async () => { ${corps} })().then((r) => fin(r === undefined ? true : r), (e) => fin('failed: ' + e));`, [], 600000);
    await session.delaiScripts(600000);
    await jusqua(() => session.executer("return documentPret();"), "the screen did not load", 60000);
    await session.executer("montrerVue('spectacle');");
    await page("await preparer('soiree-longue');");
    await jusqua(() => session.executer("return !!document.querySelector('.frise .frise-relief') && composition && Frise.etat().echelle > 0;"),
      "the editor did not open", 60000);
    await jusqua(() => session.executer("return !document.querySelector('.frise-statut').textContent;"), "the music was not analysed", 120000);
    // The busy act: 100 changes on the whole room and a lamp's lane, and three blocks on the
    // lane of the lamp « Face jardin », which the operations leave alone.
    const blocs = await session.executerAsync(GESTES, [0, 100, 30], 600000);
    if (typeof blocs !== "number") throw new Error(blocs);
    await page(`await changerActe((a) => { a.voies.push({ id: 'v-face', nom: 'Face jardin', lampes: ['face'], muette: false,
      blocs: [40, 45, 50].map((d, i) => ({ id: 'b-face-' + i, nom: '', debut: d, duree: 4, reglage: { ...DEFAUT_REGLAGE, allumee: true },
        arrivee: 0.5, depart: 0.5, boutons: [] })) }); });`);
    await attendre(3000);
    const web = await jusqua(() => programme.processusWeb(), "the web process");
    const fils = readdirSync(`/proc/${web}/task`).map((t) => readFileSync(`/proc/${web}/task/${t}/comm`, "utf8").trim());
    console.log(`load: ${charge()}`);
    console.log(`painting: ${fils.some((f) => f.startsWith("SkiaGPU")) ? "Skia on GL (Mesa)" : "Skia on the processor"}`);
    console.log(`a busy act of ${blocs + 3} blocks, the editor open: web process ${resident(web)} MB`);

    // 1. The play with the editor open, from the start.
    await page("await allerA(0); await basculerLecture();");
    await jusqua(() => session.executer("return !!(etatSpectacle && etatSpectacle.joue);"), "the act did not play", 30000);
    const ouvert = await jouerPendant("play with the editor open", web, JEU);
    const penteOuvert = pente(ouvert.depuis(120));
    const parMinute = JEU >= 240 ? (moyenne(ouvert.entre(JEU - 60, JEU)) - moyenne(ouvert.entre(120, 180))) / ((JEU - 30 - 150) / 60) : NaN;
    console.log(`play with the editor open: ${ouvert.echantillons[0][1]} → ${ouvert.echantillons.at(-1)[1]} MB in ${JEU} s;`
      + ` after its first two minutes, slope ${penteOuvert.toFixed(2)} MB/min, from the third minute's mean to the last one's`
      + ` ${parMinute.toFixed(2)} MB/min (goal < 1)`);

    // 2. The same play with the editor closed, from the start, for reference.
    if (FERME > 0) {
      await page("await basculerComposition(); await allerA(0);");
      const ferme = await jouerPendant("play with the editor closed", web, FERME);
      console.log(`play with the editor closed: ${ferme.echantillons[0][1]} → ${ferme.echantillons.at(-1)[1]} MB in ${FERME} s;`
        + ` slope after its first minute ${pente(ferme.depuis(60)).toFixed(2)} MB/min`);
      await page("await basculerComposition();");
      await jusqua(() => session.executer("return composition && Frise.etat().echelle > 0;"), "the editor did not open again", 30000);
    }

    // 3. The operations, the act paused at its start, a block of « Face jardin » chosen with the pointer.
    await page("await arreter(); await allerA(0); document.querySelector('.frise-pistes').scrollLeft = 0;");
    await jusqua(() => session.executer("return !(etatSpectacle && etatSpectacle.joue);"), "the act did not stop", 30000);
    const bloc = '.piste[data-piste="face"] .bloc[data-cle="b-face-1"]';
    await jusqua(() => session.executer("return !!document.querySelector(arguments[0]);", [bloc]), "the block is not drawn", 30000);
    const [x, y] = await session.executer(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`, [bloc]);
    const fenetre = await programme.fenetre();
    commande("wmctrl", ["-i", "-a", fenetre]);
    commande("xdotool", ["mousemove", "--window", fenetre, String(x), String(y), "click", "1"]);
    await jusqua(() => session.executer("return Frise.etat().selection.join() === 'b-face-1' && document.querySelectorAll('.frise-panneau input[type=range]').length > 0;"),
      "the block was not chosen", 30000);
    await attendre(2000);
    const r = releve(web);
    const avant = r.lire();
    console.log(`operations: a block chosen, its panel open: web process ${avant} MB`);
    let milieu = avant;
    let tMilieu = 0;
    const t0 = Date.now();
    for (let k = 0; k < OPERATIONS; k += 1) {
      const fait = await session.executerAsync(OPERATION, [k], 600000);
      if (fait !== true) throw new Error(`operation ${k}: ${fait}`);
      if (k % 5 === 4) {
        const vue = await session.executerAsync(TOUR_DES_PAGES, [], 600000);
        if (vue !== "spectacle") throw new Error(`round of the pages after operation ${k}: ${vue}`);
      }
      if ((k + 1) % 40 === 0) {
        const mb = r.lire();
        if (!mb) throw new Error(`the web process ended after ${k + 1} operations`);
        console.log(`after ${k + 1} operations (${Math.round((Date.now() - t0) / 1000)} s): web process ${mb} MB`);
      }
      if (k + 1 === OPERATIONS / 2) {
        milieu = r.lire();
        tMilieu = r.echantillons.at(-1)[0];
      }
    }
    const apres = r.lire();
    r.arreter();
    // The second half's growth along its trend: the sizes read before and after it fall
    // anywhere on the collector's saw-tooth.
    const moitie = r.depuis(tMilieu);
    const tendance = (pente(moitie) * (moitie.at(-1)[0] - moitie[0][0])) / 60;
    const choisi = await session.executer("return Frise.etat().selection.join();");
    console.log(`operations: ${avant} → ${milieu} → ${apres} MB over ${OPERATIONS} in ${Math.round((Date.now() - t0) / 1000)} s`
      + ` (${OPERATIONS / 5} rounds of the pages, the block ${choisi || 'no longer'} chosen); over the second half,`
      + ` ${apres - milieu} MB from its first size to its last, ${tendance.toFixed(0)} MB along its trend`
      + ` (slope ${pente(moitie).toFixed(2)} MB/min; goal < 40 MB)`);
    console.log(`load: ${charge()}`);
  } finally {
    await programme.fermer();
    pulse.processus.kill("SIGTERM");
  }
});
