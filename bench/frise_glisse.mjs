// The track editor with a large act, in the real window: 64 lamps, each with its lane, 4000
// blocks in all, on a 10-minute timeline. Measured: the time the editor takes to build itself
// (`Frise.rendre`, from the show page's right side), and the display frames during a drag of a
// block with the real pointer (xdotool, 3 s of small steps), read from requestAnimationFrame.
// Printed as ratios of a 16.7 ms display frame. Goal: the drag's p95 frame below 1.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { Programme, commande, jusqua } from "../tests/e2e/programme.mjs";
import { demarrerPulse, dossierDonnees, essaiAvec } from "../tests/e2e/salle.mjs";

const IMAGE = 16.7;
const LAMPES = 64;
const BLOCS = 4000;
const DUREE = 600;

function documentDeSalle() {
  const lampes = Array.from({ length: LAMPES }, (_, i) => ({
    id: `l${i}`, nom: `Lampe ${i + 1}`, profil: "rgb3", modele: "rgb3", adresse: 1 + 3 * i,
  }));
  return { version: 2, lampes, general: 100 };
}

function lanes() {
  const parVoie = Math.ceil(BLOCS / LAMPES);
  let reste = BLOCS;
  return Array.from({ length: LAMPES }, (_, i) => {
    const n = Math.min(parVoie, reste);
    reste -= n;
    const pas = DUREE / n;
    return {
      id: `v-l${i}`, nom: `Lampe ${i + 1}`, lampes: [`l${i}`], muette: false,
      blocs: Array.from({ length: n }, (_, k) => ({
        id: `b${i}-${k}`, debut: Math.round(k * pas * 100) / 100, duree: Math.round(pas * 0.6 * 100) / 100, nom: "",
        reglage: { allumee: true, couleur: [(k * 37) % 256, (i * 11) % 256, 200, 0], force: 100 }, arrivee: 0.5, depart: 0.5, boutons: [],
      })),
    };
  });
}

const centile = (valeurs, p) => {
  const v = [...valeurs].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.floor((p / 100) * v.length))];
};

test("track editor: build time and drag frames with 64 lanes and 4000 blocks", async () => {
  const essai = essaiAvec({ "donnees.json": JSON.stringify(documentDeSalle()) });
  const donnees = dossierDonnees(essai);
  mkdirSync(path.join(donnees, "musiques"), { recursive: true });
  mkdirSync(path.join(donnees, "actes"), { recursive: true });
  execFileSync("sox", ["-n", "-r", "22050", "-c", "1", "-b", "16", path.join(donnees, "musiques", "Long.wav"), "synth", String(DUREE), "sine", "220", "vol", "0.1"]);
  writeFileSync(path.join(donnees, "actes", "grand.json"), JSON.stringify({
    id: "grand", nom: "Grand", musique: "Long.wav", chansons: [], fin: 0, duree: DUREE, reperes: [], aLaMain: true,
  }, null, 2));
  writeFileSync(path.join(donnees, "actes", "grand.blocs"), JSON.stringify({ format: 1, voies: lanes() }, null, 2));
  const pulse = demarrerPulse(essai.racine);
  await jusqua(() => {
    execFileSync("pactl", ["info"], { env: pulse.env, stdio: "ignore" });
    return true;
  }, "the sound server did not start", 10000);
  const programme = await Programme.ouvrir({ PULSE_SERVER: pulse.serveur }, { essai });
  try {
    const session = programme.session;
    await session.delaiScripts(300000);
    await jusqua(() => session.executer("return documentPret();"), "the screen did not load", 60000);
    await session.executer("montrerVue('spectacle');");
    const rendre = await session.executerAsync(`const fin = arguments[arguments.length - 1];
      (async () => {
        await preparer('grand');
        if (!acteChoisi) throw new Error('the act did not open');
        const mesures = [];
        for (let i = 0; i < 3; i += 1) {
          composition = true;
          const t0 = performance.now(); rendreLecture(); mesures.push(performance.now() - t0);
          await new Promise((r) => requestAnimationFrame(() => r()));
        }
        // The floor of this web view: 4000 bare positioned elements of four parts each.
        const t0 = performance.now();
        const hote = document.createElement('div');
        for (let i = 0; i < ${BLOCS}; i += 1) {
          const b = el('div', { classe: 'bloc' }, el('span'), el('span', { texte: 'Bloc' }), el('span'), el('span'));
          b.style.setProperty('--debut', i); hote.appendChild(b);
        }
        document.body.appendChild(hote); hote.getBoundingClientRect(); hote.remove();
        mesures.plancher = performance.now() - t0;
        return { mesures, plancher: mesures.plancher };
      })().then(fin, (e) => fin({ erreur: String(e) }));`, [], 120000);
    if (rendre.erreur) throw new Error(rendre.erreur);
    const plancher = rendre.plancher;
    await session.executer("Frise.etat(); document.querySelector('.frise-pistes').scrollTop = 0;");
    await new Promise((r) => setTimeout(r, 1000));
    const depart = await session.executer(`const b = document.querySelector('.piste[data-piste="l0"] .bloc:nth-of-type(3)');
      const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`);
    // The display frames, and the editor's own work in each (its frame callback with the style
    // and layout it leaves to do), which the machine's load and the compositor do not blur.
    await session.executer(`window.__images = []; window.__travail = []; let avant = performance.now();
      const tour = (t) => { window.__images.push(t - avant); avant = t; if (window.__images.length < 100000 && !window.__fini) requestAnimationFrame(tour); };
      tour.banc = true;
      const raf = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (f) => raf(f.banc ? f : (t) => {
        const t0 = performance.now(); f(t); void document.body.offsetWidth; window.__travail.push(performance.now() - t0); });
      window.__fini = false; requestAnimationFrame(tour);`);
    const fenetre = await programme.fenetre();
    commande("wmctrl", ["-i", "-a", fenetre]);
    const pas = [];
    for (let i = 1; i <= 60; i += 1) pas.push("mousemove", "--window", fenetre, String(Math.round(depart[0] + i * 3)), String(Math.round(depart[1])), "sleep", "0.05");
    commande("xdotool", ["mousemove", "--window", fenetre, String(Math.round(depart[0])), String(Math.round(depart[1])), "mousedown", "1", ...pas, "keydown", "Escape", "keyup", "Escape", "mouseup", "1"]);
    const [images, travail] = await session.executer("window.__fini = true; return [window.__images.slice(3), window.__travail];");
    const dessines = await session.executer("return document.querySelectorAll('.frise .bloc').length;");
    const mediane = centile(rendre.mesures, 50);
    console.log(`rendre: median ${mediane.toFixed(1)} ms = ${(mediane / IMAGE).toFixed(2)} frames (runs: ${rendre.mesures.map((x) => x.toFixed(0)).join(", ")} ms; 4000 bare elements: ${plancher.toFixed(0)} ms)`);
    console.log(`blocks in the page: ${dessines} of ${BLOCS}`);
    console.log(`editor work per drag frame: ${travail.length} frames, p50 ${(centile(travail, 50) / IMAGE).toFixed(2)}, p95 ${(centile(travail, 95) / IMAGE).toFixed(2)}`);
    console.log(`drag: ${images.length} frames, p50 ${(centile(images, 50) / IMAGE).toFixed(2)}, p95 ${(centile(images, 95) / IMAGE).toFixed(2)} (goal < 1)`);
  } finally {
    await programme.fermer();
    pulse.processus.kill("SIGTERM");
  }
});
