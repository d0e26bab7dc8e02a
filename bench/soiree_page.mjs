// The evening page with a 300-piece evening, in the real window. Measured: the time of the
// page's whole drawing (`Soiree.rendreTout`) with the evening as it is, as every answer that
// brings it back draws it; the same after every row's chip changed (each row repainted); a
// move of one piece by Alt + ArrowDown (the rows drawn in their new order, before the shell
// answers); and the cost of one status snapshot handed to `soireeApercu` while that evening
// plays (the position moving every call, the piece in play changing every tenth call). Each
// time includes the layout that follows. Printed as ratios of the 100 ms status poll. Goal:
// below 0.05.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { Programme, jusqua } from "../tests/e2e/programme.mjs";
import { demarrerPulse, dossierDonnees, essaiAvec, fixture } from "../tests/e2e/salle.mjs";

const SONDAGE = 100;
const MORCEAUX = 300;
const ID = "soiree-1700000000";

const charge = () => execFileSync("uptime", { encoding: "utf8" }).trim();

const centile = (valeurs, p) => {
  const v = [...valeurs].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.floor((p / 100) * v.length))];
};

test("evening page: whole drawing and snapshot cost with 300 pieces", async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json") });
  const donnees = dossierDonnees(essai);
  for (const d of ["musiques", "actes", "soirees"]) mkdirSync(path.join(donnees, d), { recursive: true });
  execFileSync("sox", ["-n", "-r", "22050", "-c", "1", "-b", "16", path.join(donnees, "musiques", "Court.wav"), "synth", "12", "sine", "220", "vol", "0.1"]);
  const morceaux = [];
  for (let i = 0; i < MORCEAUX; i += 1) {
    const acte = `morceau-${1700000000 + i}`;
    writeFileSync(path.join(donnees, "actes", `${acte}.json`), JSON.stringify({
      id: acte, nom: `Morceau numéro ${i + 1} d’une longue soirée`, musique: "Court.wav", chansons: [], fin: 0, duree: 180 + i, reperes: [], aLaMain: true,
    }, null, 2));
    morceaux.push({ acte, duree: 180 + i, synchro: i % 3 !== 0, retouche: i % 7 === 0, illisible: false });
  }
  writeFileSync(path.join(donnees, "soirees", `${ID}.json`), JSON.stringify({ format: 1, id: ID, nom: "Grande soirée", fin: "lampes", morceaux }, null, 2));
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
    await session.executer("montrerVue('soiree');");
    await jusqua(() => session.executer("return document.querySelectorAll('#soiree .morceau').length === arguments[0];", [MORCEAUX]),
      "the evening was not shown", 60000);
    console.log(`load before: ${charge()}`);
    const r = await session.executerAsync(`const fin = arguments[arguments.length - 1];
      (async () => {
        const image = () => new Promise((r) => requestAnimationFrame(() => r()));
        const rendre = [];
        const construire = [];
        // The first call, before the script engine has warmed to this code, apart.
        await image();
        const t = performance.now(); Soiree.rendreTout(); document.body.getBoundingClientRect();
        const premier = performance.now() - t;
        for (let i = 0; i < 20; i += 1) Soiree.rendreTout();
        await image();
        for (let i = 0; i < 15; i += 1) {
          const t0 = performance.now(); Soiree.rendreTout(); const t1 = performance.now();
          document.body.getBoundingClientRect(); const t2 = performance.now();
          rendre.push(t2 - t0); construire.push(t1 - t0);
          await image();
        }
        // Every chip changed by a preparation event, then the whole drawing: each row repainted.
        const repeints = [];
        const lignes = () => [...document.querySelectorAll('#soiree .morceau')];
        for (let i = 0; i < 9; i += 1) {
          for (const l of lignes()) window.__coquille.recevoir('soiree', JSON.stringify({ quoi: 'preparation', soiree: arguments[0], acte: l.dataset.acte, etat: 'preparation', avancement: (i + 1) / 10 }));
          await image();
          const t0 = performance.now(); Soiree.rendreTout(); document.body.getBoundingClientRect();
          repeints.push(performance.now() - t0);
          await image();
        }
        // One piece in the middle moved down and back by Alt + ArrowDown and Alt + ArrowUp.
        const deplacements = [];
        for (let i = 0; i < 10; i += 1) {
          const l = lignes()[150 + (i % 2)];
          l.focus({ preventScroll: true });
          const t0 = performance.now();
          l.dispatchEvent(new KeyboardEvent('keydown', { key: i % 2 ? 'ArrowUp' : 'ArrowDown', altKey: true, bubbles: true }));
          document.body.getBoundingClientRect();
          deplacements.push(performance.now() - t0);
          for (let k = 0; k < 20; k += 1) await image();
        }
        // The floor of this web view on this machine: as many bare rows of eight parts each.
        const plancher = [];
        for (let i = 0; i < 3; i += 1) {
          const t0 = performance.now();
          const hote = document.createElement('div');
          for (let k = 0; k < arguments[1]; k += 1) {
            const l = document.createElement('div');
            for (let j = 0; j < 8; j += 1) l.appendChild(document.createElement('span')).textContent = 'x' + j;
            hote.appendChild(l);
          }
          document.body.appendChild(hote); hote.getBoundingClientRect(); hote.remove();
          plancher.push(performance.now() - t0);
          await image();
        }
        const actes = [...document.querySelectorAll('#soiree .morceau')].map((l) => l.dataset.acte);
        const base = dernierApercu || {};
        const apercus = [];
        for (let i = 0; i < 600; i += 1) {
          const k = Math.floor(i / 10) % actes.length;
          const a = { ...base, soiree: { id: arguments[0], nom: 'Grande soirée', acte: actes[k], titre: 'T', suivant: 'U', rang: k, total: actes.length, finie: false },
            spectacle: { id: actes[k], nom: 'T', position: i * 0.1, duree: 180, joue: true, feltanes: true, finie: false } };
          const t0 = performance.now(); soireeApercu(a); apercus.push(performance.now() - t0);
          if (i % 20 === 0) await image();
        }
        return { premier, rendre, construire, repeints, deplacements, apercus, plancher };
      })().then(fin, (e) => fin({ erreur: String(e) }));`, [ID, MORCEAUX], 240000);
    console.log(`load after:  ${charge()}`);
    if (r.erreur) throw new Error(r.erreur);
    const rendre = centile(r.rendre, 50);
    console.log(`rendreTout: median ${rendre.toFixed(1)} ms = ${(rendre / SONDAGE).toFixed(3)} of the poll (runs ${r.rendre.map((x) => x.toFixed(1)).join(", ")} ms; goal < 0.05)`);
    console.log(`rendreTout, first call (script engine not yet warm): ${r.premier.toFixed(1)} ms`);
    console.log(`rendreTout without the layout that follows: median ${centile(r.construire, 50).toFixed(1)} ms`);
    const ratio = (x) => `median ${centile(x, 50).toFixed(1)} ms = ${(centile(x, 50) / SONDAGE).toFixed(3)} of the poll (runs ${x.map((y) => y.toFixed(1)).join(", ")} ms)`;
    console.log(`rendreTout after every chip changed: ${ratio(r.repeints)}`);
    console.log(`one piece moved by Alt + arrow: ${ratio(r.deplacements)}`);
    console.log(`floor, ${MORCEAUX} bare rows of eight spans built and laid out: median ${centile(r.plancher, 50).toFixed(1)} ms`);
    console.log(`soireeApercu: p50 ${(centile(r.apercus, 50) / SONDAGE).toFixed(4)}, p95 ${(centile(r.apercus, 95) / SONDAGE).toFixed(4)} of the poll (goal < 0.05)`);
  } finally {
    await programme.fermer();
    pulse.processus.kill("SIGTERM");
  }
});
