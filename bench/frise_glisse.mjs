// The track editor with a large act, in the real window: 64 lamps, each with its lane, 4000
// blocks in all, on a 10-minute timeline. Measured: the time the editor takes to build itself
// (`Frise.rendre`, from the show page's right side), and the display frames during a drag of a
// block with the real pointer (xdotool, 3 s of small steps), read from requestAnimationFrame.
// Printed as ratios of a 16.7 ms display frame. Goal: the drag's p95 frame below 1. The same
// pointer path then moves one small fixed element, over the editor and with the editor hidden:
// the floor of this web view on this machine, under the same load.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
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
    // FRISE_ESSAI_CSS: extra style rules, to try a change of the editor's styles on this bench.
    if (process.env.FRISE_ESSAI_CSS) await session.executer("const s = document.createElement('style'); s.textContent = arguments[0]; document.head.appendChild(s);", [process.env.FRISE_ESSAI_CSS]);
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
    // Each count has its own loop, which ends with its count.
    const compterImages = `const images = []; window.__images = images; window.__travail = []; let avant = performance.now();
      const tour = (t) => { images.push(t - avant); avant = t; if (images.length < 100000 && window.__images === images) requestAnimationFrame(tour); };
      tour.banc = true;
      requestAnimationFrame(tour);`;
    await session.executer(`const raf = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (f) => raf(f.banc ? f : (t) => {
        const t0 = performance.now(); f(t); void document.body.offsetWidth; window.__travail.push(performance.now() - t0); });`);
    const fenetre = await programme.fenetre();
    commande("wmctrl", ["-i", "-a", fenetre]);
    // The processor time (ms) of the program and its web processes: what the drawing costs,
    // which the machine's load inflates far less than the frames' wall time.
    const tempsProcesseur = () => {
      const pids = [programme.pid()];
      const enfants = (pid) => {
        try {
          return commande("pgrep", ["-P", String(pid)]).split("\n").filter(Boolean).map(Number);
        } catch {
          return [];  // none
        }
      };
      for (let i = 0; i < pids.length; i += 1) pids.push(...enfants(pids[i]));
      let ticks = 0;
      for (const pid of pids) {
        try {
          const champs = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
          ticks += Number(champs[11]) + Number(champs[12]);
        } catch {
          // A process that ended meanwhile.
        }
      }
      return ticks * 10;
    };
    // 60 small steps of 3 px, 50 ms apart, from `x, y`; with the button held when `presse`.
    // Gives the frames, the editor's work per frame and the processor time used meanwhile.
    const glisser = async ([x, y], presse) => {
      await session.executer(compterImages);
      const avant = tempsProcesseur();
      const pas = [];
      for (let i = 1; i <= 60; i += 1) pas.push("mousemove", "--window", fenetre, String(Math.round(x + i * 3)), String(Math.round(y)), "sleep", "0.05");
      const bouton = presse ? ["mousedown", "1", ...pas, "keydown", "Escape", "keyup", "Escape", "mouseup", "1"] : pas;
      commande("xdotool", ["mousemove", "--window", fenetre, String(Math.round(x)), String(Math.round(y)), ...bouton]);
      const [v, travail] = await session.executer("const r = [window.__images.slice(3), window.__travail]; window.__images = null; window.__travail = []; return r;");
      v.processeur = tempsProcesseur() - avant;
      return [v, travail];
    };
    const [images, travail] = await glisser(depart, true);
    // FRISE_PHOTO: a picture of the window as the X server shows it (with
    // WEBKIT_SHOW_COMPOSITING_DEBUG_VISUALS=1, the web view's layers are outlined).
    if (process.env.FRISE_PHOTO) commande("import", ["-window", fenetre, process.env.FRISE_PHOTO]);
    const dessines = await session.executer("return document.querySelectorAll('.frise .bloc').length;");
    // The floor of this web view under the same load: one small fixed element following the
    // same pointer path by a transform, first over the open editor, then with the editor hidden.
    await session.executer(`const m = document.createElement('div'); m.id = 'banc-curseur';
      m.style.cssText = 'position:fixed;left:0;top:0;width:40px;height:30px;background:#f80;z-index:50;pointer-events:none';
      document.body.appendChild(m);
      document.addEventListener('pointermove', (ev) => { m.style.transform = 'translate(' + ev.clientX + 'px,' + ev.clientY + 'px)'; });`);
    const [surFrise] = await glisser(depart, false);
    // FRISE_ESSAI_PLANCHERS: a JSON list of style rules, each tried in turn on the same floor.
    const essais = [];
    for (const regles of JSON.parse(process.env.FRISE_ESSAI_PLANCHERS || "[]")) {
      await session.executer("const s = document.createElement('style'); s.id = 'banc-essai'; s.textContent = arguments[0]; document.head.appendChild(s);", [regles]);
      const [v] = await glisser(depart, false);
      await session.executer("document.getElementById('banc-essai').remove();");
      essais.push([regles, v]);
    }
    await session.executer("document.querySelector('.frise').style.visibility = 'hidden';");
    const [seul] = await glisser(depart, false);
    const mediane = centile(rendre.mesures, 50);
    const ligne = (v) => `${v.length} frames, p50 ${(centile(v, 50) / IMAGE).toFixed(2)}, p95 ${(centile(v, 95) / IMAGE).toFixed(2)}; processor ${v.processeur} ms, ${(v.processeur / Math.max(1, v.length)).toFixed(1)} ms a frame`;
    console.log(`load: ${commande("uptime", []).trim()}`);
    console.log(`rendre: median ${mediane.toFixed(1)} ms = ${(mediane / IMAGE).toFixed(2)} frames (runs: ${rendre.mesures.map((x) => x.toFixed(0)).join(", ")} ms; 4000 bare elements: ${plancher.toFixed(0)} ms)`);
    console.log(`blocks in the page: ${dessines} of ${BLOCS}`);
    console.log(`editor work per drag frame: ${travail.length} frames, p50 ${(centile(travail, 50) / IMAGE).toFixed(2)}, p95 ${(centile(travail, 95) / IMAGE).toFixed(2)}`);
    console.log(`drag: ${ligne(images)} (goal < 1)`);
    console.log(`floor, one fixed element moved over the editor: ${ligne(surFrise)}`);
    console.log(`floor, one fixed element moved, the editor hidden: ${ligne(seul)}`);
    for (const [regles, v] of essais) console.log(`floor with ${regles}: ${ligne(v)}`);
  } finally {
    await programme.fermer();
    pulse.processus.kill("SIGTERM");
  }
});
