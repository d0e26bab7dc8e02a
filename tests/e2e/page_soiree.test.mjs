// The evening page in the real window: a room of two lamps on the fake USB box, a private
// sound server whose null sink is recorded, sox-made musics of 12 s. An evening is created,
// filled through the file dialog and by dropped files, reordered by its handles and by
// Alt + arrows, played with the player, a piece retouched in the track editor, an evening of
// a newer version shown read-only and an evening put in the trash. The page's `invoke` is
// wrapped from WebDriver to record every command and to hold or replace answers, so that the
// queue's rules are checked on the real page.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as attendre } from "node:timers/promises";
import { after, afterEach, before, test } from "node:test";

import { activer, activerDialogue, touches, xdotoolSansRepetition } from "./clavier.mjs";
import {
  allerA, attendreFenetre, attendreFermee, attendreMessage, cliquer, cliquerBouton, fr,
  messagesVus, photographier, remettrePage,
} from "./ecran.mjs";
import { commande, construction, fenetreDe, jusqua } from "./programme.mjs";
import { CHOIX_BOITIER_USB, dossierDonnees, essaiAvec, fixture, ouvrirPageAvecSon } from "./salle.mjs";

let programme;
let boitier;
let session;
let donnees;
let pulse;
let dehors;
let id;

// Twelve seconds of clicks at 120 beats a minute over a quiet tone, at a pitch of its own.
function musique(fichier, frequence) {
  const battement = path.join(path.dirname(path.dirname(fichier)), `battement-${frequence}.wav`);
  execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", battement, "synth", "0.03", "sine", String(frequence),
    "fade", "0", "0.03", "0.02", "pad", "0", "0.47"]);
  execFileSync("sox", [battement, fichier, "repeat", "23"]);
}

// Records the sink's monitor as 16-bit mono samples at 8000 Hz.
function enregistrer(p) {
  const octets = [];
  const parec = spawn("parec", ["-d", "spk.monitor", "--rate=8000", "--channels=1", "--format=s16le", "--latency-msec=20"],
    { env: p.env, stdio: ["ignore", "pipe", "ignore"] });
  parec.stdout.on("data", (d) => octets.push(d));
  return {
    arreter: () => parec.kill("SIGTERM"),
    vider: () => { octets.length = 0; },
    crete: () => {
      const b = Buffer.concat(octets);
      let m = 0;
      for (let i = 0; i + 1 < b.length; i += 2) m = Math.max(m, Math.abs(b.readInt16LE(i)));
      return m;
    },
  };
}
let micro;

before(async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-deux-lampes.json"), "boitier.json": CHOIX_BOITIER_USB });
  donnees = dossierDonnees(essai);
  mkdirSync(path.join(donnees, "musiques"), { recursive: true });
  dehors = path.join(essai.racine, "dehors");
  for (const d of ["dialogue", "depot"]) mkdirSync(path.join(dehors, d), { recursive: true });
  [["dialogue", "Alpha.wav", 900], ["dialogue", "Bravo.wav", 1200], ["dialogue", "Charlie.wav", 1500],
    ["depot", "Delta.wav", 1800], ["depot", "Echo.wav", 2100]].forEach(([d, n, f]) => musique(path.join(dehors, d, n), f));
  ({ pulse, programme, boitier, session } = await ouvrirPageAvecSon(essai, 120000));
  micro = enregistrer(pulse);
  // Every command is recorded; `__retenir[nom]` holds its answers until that promise settles,
  // `__faux[nom]` answers in place of the shell.
  await session.executer(`
    window.__appels = [];
    window.__retenir = {};
    window.__faux = {};
    const vrai = invoke;
    window.invoke = (nom, args) => {
      const appel = { nom, args: JSON.parse(JSON.stringify(args || {})), debut: performance.now(), fin: null };
      // The preview and the waiting-changes poll run on their own: they are not the user's.
      if (nom !== 'apercu' && nom !== 'en_attente') window.__appels.push(appel);
      const r = window.__faux[nom] ? Promise.resolve().then(() => window.__faux[nom](args)) : vrai(nom, args);
      const retenue = window.__retenir[nom];
      const fini = retenue ? r.then(async (x) => { await retenue; return x; }, async (e) => { await retenue; throw e; }) : r;
      fini.then(() => { appel.fin = performance.now(); }, () => { appel.fin = performance.now(); });
      return fini;
    };`);
  await taille(1280, 760);
});

// A test that failed leaves the next one a page with no window open and no answer held back.
afterEach(() => session && remettrePage(session));

after(async () => {
  micro?.arreter();
  boitier?.arreter();
  await programme?.fermer();
  pulse?.processus.kill("SIGTERM");
});

const appels = (nom) => session.executer("return window.__appels.filter((a) => a.nom === arguments[0]);", [nom]);
const viderAppels = () => session.executer("window.__appels = [];");
const page = (corps, args = [], delai = 60000) => session.executerAsync(
  `const fin = arguments[arguments.length - 1]; (async () => { ${corps} })().then(fin, (e) => fin({ erreur: String(e) }));`, args, delai);
// The selectors of the style sheets' rules that name `mot` and match no element of the page.
const reglesSansElement = (mot) => session.executer(`return [...document.styleSheets].flatMap((f) => [...f.cssRules])
  .flatMap((r) => (r.selectorText || '').split(',').map((s) => s.trim())).filter((s) => s.includes(arguments[0]))
  .filter((s) => !document.querySelector(s));`, [mot]);
const dossierSoirees = () => path.join(donnees, "soirees");
const fichierSoiree = (x = id) => path.join(dossierSoirees(), `${x}.json`);
const lireSoiree = (x = id) => JSON.parse(readFileSync(fichierSoiree(x), "utf8"));
const musiqueDe = (acte) => JSON.parse(readFileSync(path.join(donnees, "actes", `${acte}.json`), "utf8")).musique;
const ordreFichier = () => lireSoiree().morceaux.map((m) => musiqueDe(m.acte));
// The rows of pieces shown: those of an evening no longer shown stay in the page, hidden, until
// the next evening is drawn.
const lignes = () => session.executer(
  "return [...document.querySelectorAll('#soiree .morceau')].filter((l) => l.getClientRects().length > 0).map((l) => ({ titre: l.querySelector('.titre').textContent, puce: l.querySelector('.puce').textContent, acte: l.dataset.acte }));");
const titres = async () => (await lignes()).map((l) => l.titre);

// What the evening page holds and the shell's last answers, for a failure's message.
const etatDeLaPage = () => session.executer(`const e = SoireeCommun.etat;
  return JSON.stringify({ choisie: e.choisie, ouverte: e.ouverte && e.ouverte.id, geste: !!e.geste, liste: e.liste.map((x) => x.id),
    appels: window.__appels.slice(-8).map((a) => a.nom + ' ' + JSON.stringify(a.args).slice(0, 80)) });`).catch((x) => String(x));

// Clicks an evening of the list. On a loaded machine a WebDriver click that lands while the
// list is drawn again can reach no button, as a hand's click would not either: the click is
// made again until the page asked the shell for that evening. Whether the page then shows it
// is the caller's check.
async function cliquerSoiree(xpath, voulue, quoi) {
  const demandee = async () => (await appels("lire_soiree")).some((a) => a.args.id === voulue);
  for (let essai = 1; ; essai++) {
    await cliquer(session, xpath, quoi);
    try {
      await jusqua(demandee, `the page did not ask for ${quoi}`, 5000);
      return;
    } catch (e) {
      if (essai === 3) throw e;
    }
  }
}

// The window at a given size, as a user leaves it (not maximised).
async function taille(largeur, hauteur) {
  const f = await programme.fenetre();
  commande("wmctrl", ["-i", "-r", f, "-b", "remove,maximized_vert,maximized_horz"]);
  await jusqua(async () => {
    commande("xdotool", ["windowsize", f, String(largeur), String(hauteur)]);
    await attendre(300);
    const [l, h] = await session.executer("return [innerWidth, innerHeight];");
    if (l !== largeur || h !== hauteur) throw new Error(`${l} × ${h}`);
    return true;
  }, `the window did not take ${largeur} × ${hauteur}`, 10000);
}

function centre(css, fraction = 0.5) {
  return session.executer(`const e = document.querySelector(arguments[0]); if (!e) return null;
    e.scrollIntoView({ block: 'nearest' }); const r = e.getBoundingClientRect();
    return [r.left + r.width * arguments[1], r.top + r.height / 2];`, [css, fraction]);
}

// A press, a few steps and a release with the real pointer, in page pixels.
async function glisser(de, vers) {
  const f = await activer(programme);
  const aller = (x, y) => ["mousemove", "--window", f, String(Math.round(x)), String(Math.round(y)), "sleep", "0.08"];
  commande("xdotool", [...aller(...de), "mousedown", "1", "sleep", "0.08", ...aller(de[0], de[1] + 8),
    ...aller(de[0], (de[1] + vers[1]) / 2), ...aller(...vers), "sleep", "0.15", "mouseup", "1"]);
}

// The shown evening's pieces all reach a final state.
const toutesPretes = (delai = 180000) => jusqua(async () => {
  const l = await lignes();
  return l.length && l.every((x) => x.puce === fr("Feltanes prêtes")) && l;
}, "the pieces did not all get their lights", delai, 500);

function nomDuJour() {
  const d = new Date();
  return `Soirée du ${String(d.getDate()).padStart(2, "0")}/${String(d.getMonth() + 1).padStart(2, "0")}`;
}

test("the welcome, then « Créer une soirée » writes soirees/soiree-<s>.json with the proposed name", async () => {
  await allerA(session, "soiree");
  await jusqua(() => session.executer("return document.querySelector('.soiree-accueil:not([hidden]) .bouton.principal') !== null;"),
    "the welcome did not show its button");
  assert.equal(await session.executer("return document.getElementById('titre-vue').textContent;"), "Soirée");
  await photographier(session, "soiree-accueil-1280.png");
  // Files hovering with no evening shown: the music drop's own veil, over the whole page.
  const voiles = await session.executer(`Soiree.survol(null);
    const vu = (e) => { const s = getComputedStyle(e); const t = getComputedStyle(e.querySelector('.depot-voile-texte'));
      return { fond: s.backgroundColor, bord: s.borderTopStyle, z: s.zIndex, marge: s.top,
        boite: [t.paddingLeft, t.paddingTop, t.rowGap, t.fontWeight, t.fontSize] }; };
    const soiree = document.querySelector('#soiree .depot-voile');
    const r = { montre: !soiree.hidden, texte: soiree.innerText.trim(), soiree: vu(soiree), spectacle: vu(document.getElementById('depot-voile')) };
    Soiree.finSurvol();
    return r;`);
  assert.equal(voiles.montre, true);
  assert.equal(voiles.texte, fr("Lâchez vos musiques ici : Orvanel en fera une soirée."));
  assert.deepEqual(voiles.soiree, voiles.spectacle);
  await cliquerBouton(session, "Créer une soirée", "//div[contains(@class,'soiree-accueil')]");
  await attendreFenetre(session, "Créer une soirée");
  assert.equal(await session.executer("return document.querySelector('#fenetre input').value;"), nomDuJour());
  await cliquerBouton(session, "Créer la soirée", "//div[@id='fenetre']");
  await attendreFermee(session);
  const nom = await jusqua(() => (existsSync(dossierSoirees()) ? readdirSync(dossierSoirees()).find((n) => /^soiree-\d+\.json$/.test(n)) : null),
    "no evening file");
  id = nom.replace(/\.json$/, "");
  assert.equal(lireSoiree().nom, nomDuJour());
  assert.equal(await session.executer("return document.querySelector('.soiree-nom').textContent;"), nomDuJour());
});

// ---- The file dialog, driven with xdotool.

const dialogue = (titre) => jusqua(() => {
  try {
    return commande("xdotool", ["search", "--onlyvisible", "--name", `^${titre}$`]).trim().split("\n")[0];
  } catch {
    return "";
  }
}, `no dialog "${titre}"`, 20000);

test("« Ajouter des musiques… » copies three files: the copy line counts them, the chips go from waiting to ready", async () => {
  await session.executer(`window.__statuts = []; window.__puces = new Set();
    const noter = () => {
      const s = document.querySelector('.soiree-statut'); if (s && s.textContent) window.__statuts.push(s.textContent);
      for (const p of document.querySelectorAll('#soiree .puce')) window.__puces.add(p.textContent);
    };
    window.__observateur = new MutationObserver(noter);
    window.__observateur.observe(document.getElementById('soiree'), { childList: true, subtree: true, characterData: true });`);
  await cliquerBouton(session, "Ajouter des musiques…", "//div[contains(@class,'soiree-depot')]");
  // Into the folder by the location field, then every file of it (the folder's first file
  // holds the focus: Ctrl+A takes them all). A loaded machine may lose keys: again while the
  // dialog stays open.
  for (let essai = 0; essai < 4; essai += 1) {
    let f;
    try {
      f = await dialogue("Ajouter des musiques");
    } catch (e) {
      if (essai) break;
      throw e;
    }
    await activerDialogue(f);
    xdotoolSansRepetition(["key", "ctrl+l"]);
    await attendre(500);
    xdotoolSansRepetition(["type", "--delay", "30", path.join(dehors, "dialogue") + "/"]);
    await attendre(600);
    xdotoolSansRepetition(["key", "Return"]);
    await attendre(2000);
    xdotoolSansRepetition(["key", "ctrl+a"]);
    await attendre(600);
    xdotoolSansRepetition(["key", "Return"]);
    const ferme = await jusqua(async () => (await appels("choisir_musiques"))[0]?.fin != null, "", 8000).catch(() => false);
    if (ferme) break;
  }
  await jusqua(async () => (await lignes()).length === 3, "three rows did not appear", 60000);
  await attendreMessage(session, "3 musiques ajoutées à la soirée : Orvanel prépare leurs feltanes.", 20000);
  assert.deepEqual(ordreFichier(), ["Alpha.wav", "Bravo.wav", "Charlie.wav"]);
  const statuts = await session.executer("return window.__statuts;");
  assert.ok(statuts.some((s) => /^Orvanel copie vos musiques… [0-3] sur 3$/.test(s)), JSON.stringify(statuts));
  await photographier(session, "soiree-etats-1280.png");
  await toutesPretes();
  const puces = await session.executer("return [...window.__puces];");
  assert.ok(puces.includes("En attente"), JSON.stringify(puces));
  assert.ok(puces.some((p) => /^Orvanel écoute…\u00a0?\s?\d+\s?%$/.test(p) || /^Orvanel écoute… \d+ %$/.test(p)), JSON.stringify(puces));
  await session.executer("window.__observateur.disconnect();");
});

// ---- Dropped files: a real drag from another window gives the positions and the payload; the
// page's hooks are called with them, as the drop routing does.

async function deposer(cible) {
  await session.executer(`window.__glisse = []; window.__depots = [];
    window.coquille.fenetre.onDragDrop((e) => window.__glisse.push(e.payload));
    window.coquille.listen('musiques-deposees', (e) => window.__depots.push(e.payload));`);
  const fichiers = ["Delta.wav", "Echo.wav"].map((n) => path.join(dehors, "depot", n));
  const source = spawn(path.join(construction, "tests/e2e/source_depot"), fichiers, { env: programme.env, stdio: ["ignore", "pipe", "inherit"] });
  try {
    let pret = "";
    source.stdout.on("data", (d) => { pret += d; });
    await jusqua(() => pret.includes("pret"), "the drag source did not open");
    const fs = await jusqua(() => fenetreDe(source.pid), "no drag source window");
    const g = Object.fromEntries(commande("xdotool", ["getwindowgeometry", "--shell", fs]).trim().split("\n").map((l) => l.split("=")));
    const [sx, sy] = [Number(g.X) + Number(g.WIDTH) / 2, Number(g.Y) + Number(g.HEIGHT) / 2];
    const f = await programme.fenetre();
    commande("xdotool", ["mousemove", String(sx), String(sy), "mousedown", "1"]);
    await attendre(200);
    for (const [ex, ey] of [[sx - 20, sy - 20], [sx - 60, sy - 60]]) {
      commande("xdotool", ["mousemove", String(Math.round(ex)), String(Math.round(ey))]);
      await attendre(200);
    }
    // The last steps in the program's window, whatever its frame.
    for (const [ex, ey] of [[cible[0] + 40, cible[1] + 40], [cible[0] + 6, cible[1] + 6], cible]) {
      commande("xdotool", ["mousemove", "--window", f, String(Math.round(ex)), String(Math.round(ey))]);
      await attendre(200);
    }
    commande("xdotool", ["mouseup", "1"]);
    // The source hands the files over after the release: it stays until the drop is told.
    await jusqua(() => session.executer("return window.__depots.length > 0;"), "the drop was not announced", 20000).catch(() => {});
  } finally {
    source.kill();
  }
  const depot = await jusqua(() => session.executer("return window.__depots[0] || null;"), "the drop was not announced");
  const survols = await session.executer("return window.__glisse.filter((e) => e.type === 'over').map((e) => e.position);");
  return { depot, survol: survols.at(-1) };
}

test("two files dropped between rows 1 and 2 land 2nd and 3rd, the insertion line under the pointer", async () => {
  // The pointer just above the second row's middle: between rows 1 and 2.
  const cible = await session.executer(`const r = document.querySelectorAll('#soiree .morceau')[1].getBoundingClientRect();
    return [r.left + r.width / 2, r.top + 6];`);
  const { depot, survol } = await deposer(cible);
  assert.deepEqual(depot.musiques, ["Delta.wav", "Echo.wav"]);
  // The hover is shown again as the shell would during a drag. On a loaded machine the end of
  // the real drop (which ends the hover) may still reach the page after that: show it again then.
  const montrer = () => session.executer(`Soiree.survol(arguments[0]);
    const t = document.querySelector('.soiree-trait');
    const l = document.querySelectorAll('#soiree .morceau');
    return { montre: !t.hidden, haut: t.offsetTop, entre: [l[0].offsetTop + l[0].offsetHeight, l[1].offsetTop],
      survol: document.querySelector('.soiree-morceaux').classList.contains('survol') };`, [survol]);
  let trait = await montrer();
  await jusqua(async () => (trait = await montrer()).montre && trait.survol ? trait : null, "the insertion line is not shown").catch(() => {});
  assert.ok(trait.montre && trait.survol, JSON.stringify(trait));
  assert.ok(trait.haut >= trait.entre[0] - 3 && trait.haut <= trait.entre[1], JSON.stringify(trait));
  await photographier(session, "soiree-survol-1280.png");
  // The drop itself went to the evening shown through the window's drop routing.
  await session.executer("Soiree.finSurvol();");
  assert.equal(await session.executer("return document.querySelector('.soiree-trait').hidden;"), true);
  await jusqua(() => ordreFichier().length === 5, "the dropped files were not added", 30000);
  assert.deepEqual(ordreFichier(), ["Alpha.wav", "Delta.wav", "Echo.wav", "Bravo.wav", "Charlie.wav"]);
  await attendreMessage(session, "2 musiques ajoutées à la soirée : Orvanel prépare leurs feltanes.");
  await toutesPretes();
});

test("dragging a handle and Alt + ArrowDown reorder the pieces, the file holding each new order", async () => {
  await viderAppels();
  // The first row's handle under the last row.
  const de = await centre("#soiree .morceau:nth-child(1) .poignee");
  const derniere = await session.executer(`const l = [...document.querySelectorAll('#soiree .morceau')].at(-1).getBoundingClientRect();
    return [l.left + 10, l.bottom - 4];`);
  await glisser(de, derniere);
  await jusqua(() => ordreFichier()[4] === "Alpha.wav", "the drag did not reach the file", 15000);
  assert.deepEqual(ordreFichier(), ["Delta.wav", "Echo.wav", "Bravo.wav", "Charlie.wav", "Alpha.wav"]);
  assert.equal((await appels("modifier_soiree")).length, 1);

  // A press that moves less than 6 px sends nothing.
  const court = await centre("#soiree .morceau:nth-child(2) .poignee");
  await glisser(court, [court[0], court[1] + 4]);
  await attendre(500);
  assert.equal((await appels("modifier_soiree")).length, 1);

  await session.executer("document.querySelector('#soiree .morceau').focus();");
  await touches(programme, "alt+Down");
  await jusqua(() => ordreFichier()[1] === "Delta.wav", "Alt + ArrowDown did not reach the file", 15000);
  assert.deepEqual(ordreFichier(), ["Echo.wav", "Delta.wav", "Bravo.wav", "Charlie.wav", "Alpha.wav"]);
  await attendreMessage(session, "« Delta » : 2e place sur 5.");
  assert.equal(await session.executer("return document.activeElement.dataset.acte;"), lireSoiree().morceaux[1].acte);
});

test("the queue: three quick Alt + arrow moves show at once and the last order sent is the final one", async () => {
  await viderAppels();
  const avant = await titres();
  await session.executer("window.__lacher = null; window.__retenir.modifier_soiree = new Promise((r) => { window.__lacher = r; });");
  await session.executer("document.querySelector('#soiree .morceau').focus();");
  await touches(programme, "alt+Down", "alt+Down", "alt+Down");
  const voulu = [avant[1], avant[2], avant[3], avant[0], avant[4]];
  await jusqua(async () => JSON.stringify(await titres()) === JSON.stringify(voulu), "the moves were not shown at once");
  await session.executer("delete window.__retenir.modifier_soiree; window.__lacher();");
  await jusqua(async () => (await appels("modifier_soiree")).every((a) => a.fin !== null) && (await appels("modifier_soiree")).length >= 2,
    "the orders were not sent");
  await attendre(500);
  const envoyes = await appels("modifier_soiree");
  assert.ok(envoyes.length === 2, JSON.stringify(envoyes.map((a) => a.args)));
  const final = envoyes.at(-1).args.soiree.ordre;
  assert.deepEqual(final, lireSoiree().morceaux.map((m) => m.acte));
  assert.deepEqual((await lignes()).map((l) => l.acte), final);
  assert.deepEqual(await titres(), voulu);
});

test("the queue: a burst of final preparation states gives one re-read 400 ms after the last", async () => {
  await viderAppels();
  const actes = (await lignes()).map((l) => l.acte);
  const fin = await session.executerAsync(`const fin = arguments[arguments.length - 1];
    const [soiree, actes] = [arguments[0], arguments[1]]; let i = 0;
    const un = () => {
      window.__coquille.recevoir('soiree', JSON.stringify({ quoi: 'preparation', soiree, acte: actes[i], etat: 'pret' }));
      i += 1;
      if (i < 3) setTimeout(un, 120); else fin(performance.now());
    };
    un();`, [id, actes]);
  await jusqua(async () => (await appels("lire_soiree")).length >= 1, "no re-read");
  await attendre(1200);
  const relus = await appels("lire_soiree");
  assert.equal(relus.length, 1);
  assert.ok(relus[0].debut - fin >= 390, `${relus[0].debut - fin} ms`);
  // A state "attente" changes the chip and starts no re-read; another evening's event is ignored.
  await viderAppels();
  await session.executer(`window.__coquille.recevoir('soiree', JSON.stringify({ quoi: 'preparation', soiree: arguments[0], acte: arguments[1], etat: 'attente' }));
    window.__coquille.recevoir('soiree', JSON.stringify({ quoi: 'preparation', soiree: 'soiree-1', acte: arguments[1], etat: 'introuvable' }));`, [id, actes[0]]);
  assert.equal((await lignes())[0].puce, "En attente");
  await attendre(800);
  assert.equal((await appels("lire_soiree")).length, 0);
  await session.executer(`window.__coquille.recevoir('soiree', JSON.stringify({ quoi: 'preparation', soiree: arguments[0], acte: arguments[1], etat: 'preparation', avancement: 0.426 }));`, [id, actes[0]]);
  assert.equal((await lignes())[0].puce, fr("Orvanel écoute… 43 %"));
  await session.executer(`window.__coquille.recevoir('soiree', JSON.stringify({ quoi: 'preparation', soiree: arguments[0], acte: arguments[1], etat: 'pret' }));`, [id, actes[0]]);
  await jusqua(async () => (await lignes())[0].puce === fr("Feltanes prêtes"), "the chip did not come back");
});

test("the queue: an answer for an evening no longer shown is dropped", async () => {
  await viderAppels();
  const nom = lireSoiree().nom;
  await session.executer("window.__lacher = null; window.__retenir.modifier_soiree = new Promise((r) => { window.__lacher = r; });");
  // The end chip of the shown evening, then a new evening shown before the answer comes.
  await cliquerBouton(session, "Tout s'éteint", "//aside[contains(@class,'soiree-panneau')]");
  await jusqua(async () => (await appels("modifier_soiree")).length === 1, "the end was not sent");
  await cliquerBouton(session, "+ Créer une soirée", "//nav[contains(@class,'soiree-liste')]");
  await attendreFenetre(session, "Créer une soirée");
  await session.executer("document.querySelector('#fenetre input').value = 'Autre soirée';");
  await cliquerBouton(session, "Créer la soirée", "//div[@id='fenetre']");
  await attendreFermee(session);
  await jusqua(async () => (await session.executer("return document.querySelector('.soiree-nom').textContent;")) === "Autre soirée",
    "the other evening is not shown");
  await session.executer("delete window.__retenir.modifier_soiree; window.__lacher();");
  await jusqua(async () => (await appels("modifier_soiree"))[0].fin !== null, "the answer did not come");
  await attendre(300);
  assert.equal(await session.executer("return document.querySelector('.soiree-nom').textContent;"), "Autre soirée");
  assert.equal(lireSoiree().fin, "noir");
  // Back to the first evening.
  await cliquer(session, `//nav[contains(@class,'soiree-liste')]//button[.//span[normalize-space(.)='${nom}']]`, "the first evening");
  await jusqua(async () => (await session.executer("return document.querySelector('.soiree-nom').textContent;")) === nom, "back");
  const autre = await session.executer("return [...document.querySelectorAll('.soiree-entree')].find((b) => b.textContent.startsWith('Autre soirée')).dataset.soiree;");
  await page("await invoke('soiree_a_la_corbeille', { id: arguments[0] });", [autre]);
});

test("an unknown-command answer to `soirees` leaves only the page's own sentence", async () => {
  // A message of the previous moves may still be on the band: it is not this test's.
  await session.executer("cacherMessage(); window.__faux.soirees = () => { throw 'Command soirees not found'; };");
  await allerA(session, "lampes");
  await allerA(session, "soiree");
  await jusqua(() => session.executer("return document.querySelector('.soiree-accueil').hidden === false;"), "the welcome did not show");
  const vu = await session.executer(`return { accueil: document.querySelector('.soiree-accueil').innerText.trim(),
    boutons: document.querySelectorAll('.soiree-accueil button, .soiree-liste button').length,
    disponible: Soiree.disponible(), message: document.getElementById('message').hidden ? null : document.getElementById('message').textContent };`);
  assert.deepEqual(vu, { accueil: fr("Cette version de Orvanel ne connaît pas encore les soirées."), boutons: 0, disponible: false, message: null });
  await session.executer("delete window.__faux.soirees;");
  await allerA(session, "lampes");
  await allerA(session, "soiree");
  await jusqua(async () => (await lignes()).length === 5, "the evening did not come back");
  assert.equal(await session.executer("return Soiree.disponible();"), true);
});

// An answer asked for before the shell said it knows no evenings comes late: a re-read of the
// shown evening (its click in the list), or the list of an earlier visit of the page. The page
// keeps saying it knows none; the evenings come back with the shell's next list only.
test("an answer asked for before an unknown-command answer to `soirees` never brings the evenings back", async () => {
  const nom = lireSoiree().nom;
  const vuDeLaPage = async () => ({
    ...(await session.executer("return { accueil: !document.querySelector('.soiree-accueil').hidden, disponible: Soiree.disponible() };")),
    morceaux: (await lignes()).length,
  });
  for (const retenue of ["lire_soiree", "soirees"]) {
    try {
      await viderAppels();
      await session.executer(`cacherMessage(); window.__lacher = null;
        window.__retenir[arguments[0]] = new Promise((r) => { window.__lacher = r; });`, [retenue]);
      if (retenue === "lire_soiree") {
        await cliquerSoiree(`//nav[contains(@class,'soiree-liste')]//button[.//span[normalize-space(.)='${nom}']]`, id, "the shown evening");
      } else {
        await allerA(session, "lampes");
        await allerA(session, "soiree");
        await jusqua(async () => (await appels("soirees")).length === 1, "the page did not ask for the list");
      }
      await session.executer(`delete window.__retenir[arguments[0]];
        window.__faux.soirees = () => { throw 'Command soirees not found'; };`, [retenue]);
      await allerA(session, "lampes");
      await allerA(session, "soiree");
      await jusqua(async () => (await vuDeLaPage()).accueil, `${retenue}: the welcome did not show`);
      await session.executer("window.__lacher();");
      await jusqua(async () => (await appels(retenue)).every((a) => a.fin !== null), `${retenue}: the held answer did not come`);
      await attendre(500);
      assert.deepEqual(await vuDeLaPage(), { accueil: true, morceaux: 0, disponible: false },
        `${retenue}: a late answer brought the evening back`);
      await session.executer("delete window.__faux.soirees;");
      await allerA(session, "lampes");
      await allerA(session, "soiree");
      await jusqua(async () => (await lignes()).length === 5, `${retenue}: the evening did not come back`);
      assert.equal(await session.executer("return Soiree.disponible();"), true);
    } finally {
      // A failure leaves the next tests a shell that answers for itself.
      await session.executer("delete window.__faux.soirees; delete window.__retenir[arguments[0]];", [retenue]);
    }
  }
});

test("the player plays, « Suivant » moves on, the seek bar sends one aller_a, Space plays and pauses", async () => {
  await viderAppels();
  micro.vider();
  await cliquerBouton(session, "Lecture", "//div[contains(@class,'soiree-lecteur')]");
  await jusqua(() => session.executer("return !!(dernierApercu && dernierApercu.soiree && dernierApercu.spectacle && dernierApercu.spectacle.joue);"),
    "the evening did not play", 20000);
  assert.equal((await appels("soiree_jouer")).length, 1);
  assert.deepEqual((await appels("soiree_jouer"))[0].args, { id, rang: 0, lecture: true });
  await boitier.attendre((c) => c.some((x) => x > 0), "the lamps did not light", { delai: 15000 });
  await jusqua(() => micro.crete() > 1000, "no music at the sink's monitor", 15000);
  await jusqua(async () => (await session.executer("return document.querySelector('.soiree-jouer .libelle').textContent;")) === "Pause", "Pause");
  assert.deepEqual(await session.executer("return [...document.querySelectorAll('.soiree-jouer svg.icone path')].map((p) => p.getAttribute('d'));"),
    await session.executer("return ICONES.pause;"), "« Pause » carries the pause drawing");
  // The show page tells of the evening in progress in the card its style sheet draws.
  await allerA(session, "spectacle");
  await jusqua(() => session.executer("return !!document.querySelector('#liste-actes .soiree-carte-spectacle');"), "no evening card on the show page");
  assert.deepEqual(await reglesSansElement("soiree-carte-spectacle"), []);
  await allerA(session, "soiree");
  await photographier(session, "soiree-lecture-1280.png");

  await cliquerBouton(session, "Suivant", "//div[contains(@class,'soiree-lecteur')]");
  await jusqua(() => session.executer("return dernierApercu.soiree && dernierApercu.soiree.rang === 1;"), "« Suivant » did not move on", 15000);
  assert.equal(await session.executer("return document.querySelector('.lecteur-rang').textContent.startsWith('2 / 5');"), true);

  // The seek bar: a press, two moves and a release send one aller_a.
  await viderAppels();
  const [x0, y0] = await centre(".soiree-barre", 0.2);
  const f = await activer(programme);
  commande("xdotool", ["mousemove", "--window", f, String(Math.round(x0)), String(Math.round(y0)), "mousedown", "1", "sleep", "0.1",
    "mousemove", "--window", f, String(Math.round(x0 + 30)), String(Math.round(y0)), "sleep", "0.1",
    "mousemove", "--window", f, String(Math.round(x0 + 60)), String(Math.round(y0)), "sleep", "0.1", "mouseup", "1"]);
  await jusqua(async () => (await appels("aller_a")).length === 1, "no aller_a");
  await attendre(400);
  assert.equal((await appels("aller_a")).length, 1);

  // Space pauses; in the rename window it types a space.
  await viderAppels();
  await session.executer("document.activeElement?.blur();");
  await touches(programme, "space");
  await jusqua(async () => (await appels("lecture")).length === 1, "Space did not pause");
  assert.deepEqual((await appels("lecture"))[0].args, { joue: false });
  await cliquerBouton(session, "Renommer", "//div[contains(@class,'soiree-tete')]");
  await attendreFenetre(session, "Renommer la soirée");
  await session.executer("const c = document.querySelector('#fenetre input'); c.focus(); c.setSelectionRange(c.value.length, c.value.length);");
  await touches(programme, "space");
  await jusqua(async () => (await session.executer("return document.querySelector('#fenetre input').value;")).endsWith(" "), "no space typed");
  await touches(programme, "Escape");
  await attendreFermee(session);
  assert.equal((await appels("lecture")).length, 1);
  await touches(programme, "space");
  await jusqua(async () => (await appels("lecture")).length === 2, "Space did not play");
  assert.deepEqual((await appels("lecture"))[1].args, { joue: true });
  await cliquerBouton(session, "Arrêter", "//div[contains(@class,'soiree-lecteur')]");
  await jusqua(() => session.executer("return !dernierApercu.spectacle || !dernierApercu.spectacle.joue;"), "the stop did not stop", 10000);
});

test("« Retoucher » opens the piece in the track editor; « Revenir à la soirée » shows it retouched", async () => {
  const acte = (await lignes())[0].acte;
  await cliquer(session, `//div[@data-acte='${acte}']//button[contains(@class,'retoucher')]`, "Retoucher");
  if (await session.executer("return fenetreOuverte();")) await cliquerBouton(session, "Arrêter et retoucher", "//div[@id='fenetre']");
  await jusqua(() => session.executer("return document.body.dataset.vue === 'spectacle' && !!document.querySelector('.frise') && acteChoisi && acteChoisi.id === arguments[0];", [acte]),
    "the track editor did not open the piece", 20000);
  // The evening page's style hides the trash while a piece is retouched.
  assert.equal(await session.executer("return getComputedStyle(document.querySelector('.frise .bouton-corbeille')).display;"), "none");
  assert.deepEqual(await reglesSansElement("retouche-morceau"), []);
  // A gesture of the editor: one more cue mark, sent through the show page's queue.
  const garde = await page("return changerActe((a) => { a.reperes = [...(a.reperes || []), { t: 1, nom: 'Noir', scene: {}, fondu: 0 }]; });");
  assert.equal(garde, true);
  await cliquerBouton(session, "Revenir à la soirée");
  await jusqua(() => session.executer("return document.body.dataset.vue === 'soiree';"), "the way back did not show the evening");
  await jusqua(async () => (await lignes()).find((l) => l.acte === acte)?.puce === fr("Feltanes retouchées"), "the piece is not retouched", 15000);
});

test("the piece menu, the sizes of the page", async () => {
  await cliquer(session, "(//div[contains(@class,'morceau')])[2]//button[contains(@class,'plus-de-choix')]", "⋯");
  await jusqua(() => session.executer("return !!document.querySelector('#fenetre .soiree-menu');"), "no menu");
  const mots = await session.executer("return [...document.querySelectorAll('#fenetre .soiree-menu button')].map((b) => b.textContent);");
  assert.deepEqual(mots, ["Jouer ce morceau", "Refaire la Synchro", "Retirer de la soirée"]);
  await photographier(session, "soiree-menu-1280.png");
  await touches(programme, "Escape");
  await attendreFermee(session);
  await taille(1024, 620);
  await jusqua(() => session.executer("return document.querySelector('.soiree-panneau').classList.contains('sous-la-liste');"), "the panel did not move");
  await photographier(session, "soiree-1024.png");
  await session.executer("document.querySelector('.soiree-defile').scrollTop = 1e6;");
  await photographier(session, "soiree-1024-panneau.png");
  await taille(1600, 900);
  await jusqua(() => session.executer("return !document.querySelector('.soiree-panneau').classList.contains('sous-la-liste');"), "the panel did not come back");
  await photographier(session, "soiree-1600.png");
  await taille(1280, 760);
});

test("« Préparer une soirée » after a drop on the show page creates the evening of the day, adds the musics and names the refused file", async () => {
  await allerA(session, "spectacle");
  const avant = readdirSync(dossierSoirees()).filter((n) => n.endsWith(".json"));
  // The copy answered in place of the shell: the drop of the show page is not pending any more.
  await session.executer(`window.__faux.importer_deposees = () => ({ musiques: ['Delta.wav', 'Echo.wav'], refusees: [] });`);
  await session.executer("Soiree.preparerAvecDepot({ depot: 7, musiques: ['Delta.wav', 'Echo.wav'], refusees: ['notes.txt'], x: 1, y: 1 });");
  const nouvelle = await jusqua(() => readdirSync(dossierSoirees()).find((n) => n.endsWith(".json") && !avant.includes(n)), "no new evening");
  await jusqua(() => session.executer("return document.body.dataset.vue === 'soiree';"), "the evening page was not shown");
  await jusqua(() => JSON.parse(readFileSync(path.join(dossierSoirees(), nouvelle), "utf8")).morceaux.length === 2, "the musics were not added", 30000);
  const s = JSON.parse(readFileSync(path.join(dossierSoirees(), nouvelle), "utf8"));
  assert.equal(s.nom, nomDuJour());
  assert.deepEqual(s.morceaux.map((m) => musiqueDe(m.acte)), ["Delta.wav", "Echo.wav"]);
  assert.deepEqual((await appels("importer_deposees")).map((a) => a.args), [{ depot: 7 }]);
  await jusqua(async () => (await messagesVus(session)).some((m) => m.includes("notes.txt")), "the refused file was not named");
  await session.executer("delete window.__faux.importer_deposees;");
  await page("await invoke('soiree_a_la_corbeille', { id: arguments[0] });", [nouvelle.replace(/\.json$/, "")]);
});

test("an evening of format 2 is shown read-only, a drop on it gives the newer-version sentence, its file stays byte-identical", async () => {
  const futur = "soiree-1700000000";
  const texte = JSON.stringify({
    format: 2, id: futur, nom: "Bal d'une autre version", fin: "noir", inconnu: { garde: true },
    morceaux: [{ acte: "morceau-1700000000", duree: 12, synchro: true, retouche: false, illisible: false }],
  }, null, 2) + "\n";
  writeFileSync(fichierSoiree(futur), texte);
  await allerA(session, "lampes");
  await allerA(session, "soiree");
  await viderAppels();
  await cliquerSoiree("//nav[contains(@class,'soiree-liste')]//button[.//span[normalize-space(.)=\"Bal d’une autre version\"]]", futur, "the newer evening");
  await jusqua(async () => (await session.executer("return document.querySelector('.soiree-nom').textContent;")) === fr("Bal d'une autre version"), "not shown")
    .catch(async (e) => { throw new Error(`${e.message}; the page: ${await etatDeLaPage()}`); });
  const vu = await session.executer(`return { statut: document.querySelector('.soiree-statut').textContent,
    renommer: [...document.querySelectorAll('.soiree-tete button')].find((b) => b.textContent === 'Renommer').disabled,
    poignees: [...document.querySelectorAll('#soiree .poignee')].every((p) => p.classList.contains('inerte')),
    ajouter: [...document.querySelectorAll('#soiree button')].some((b) => b.textContent.startsWith('Ajouter des musiques')),
    panneau: [...document.querySelectorAll('.soiree-panneau button')].filter((b) => !b.disabled).map((b) => b.textContent) };`);
  assert.deepEqual(vu, {
    statut: fr("Cette soirée vient d'une version plus récente de Orvanel : elle se joue, mais ne se modifie pas ici."),
    renommer: true, poignees: true, ajouter: false, panneau: ["Au rythme de la musique"],
  });
  await viderAppels();
  await session.executer("Soiree.recevoirDepot({ depot: 1, musiques: ['Delta.wav'], refusees: [], x: 500, y: 400 });");
  await attendreMessage(session, "Cette soirée vient d'une version plus récente de Orvanel : elle se joue, mais ne se modifie pas ici.");
  await session.executer("document.querySelector('#soiree .morceau').focus();");
  await touches(programme, "alt+Down", "alt+Up");
  await cliquer(session, "//div[contains(@class,'morceau')]//button[contains(@class,'plus-de-choix')]", "⋯");
  const mots = await session.executer("return [...document.querySelectorAll('#fenetre .soiree-menu button')].map((b) => b.textContent);");
  assert.deepEqual(mots, ["Jouer ce morceau"]);
  await touches(programme, "Escape");
  await attendre(500);
  const envoyes = (await session.executer("return window.__appels.map((a) => a.nom);"))
    .filter((n) => ["modifier_soiree", "importer_deposees", "soiree_ajouter", "soiree_retirer", "soiree_synchro"].includes(n));
  assert.deepEqual(envoyes, []);
  assert.equal(readFileSync(fichierSoiree(futur), "utf8"), texte);
});

test("« Corbeille » moves the evening into soirees/corbeille/ and the page shows another evening", async () => {
  await viderAppels();
  await cliquerSoiree(`//nav[contains(@class,'soiree-liste')]//button[@data-soiree='${id}']`, id, "the evening");
  await jusqua(() => session.executer("return document.querySelector('.soiree-entree.choisie')?.dataset.soiree === arguments[0];", [id]), "not shown");
  await cliquerBouton(session, "Corbeille", "//div[contains(@class,'soiree-tete')]");
  await attendreFenetre(session, "Mettre cette soirée à la corbeille ?");
  await photographier(session, "soiree-corbeille-1280.png");
  await cliquerBouton(session, "Mettre à la corbeille", "//div[@id='fenetre']");
  await attendreFermee(session, 20000);
  await jusqua(() => !existsSync(fichierSoiree()), "the file did not leave");
  assert.ok(readdirSync(path.join(dossierSoirees(), "corbeille")).some((n) => n.startsWith(id)));
  await jusqua(async () => (await session.executer("return document.querySelector('.soiree-nom').textContent;")) === fr("Bal d'une autre version"),
    "the page did not show another evening");
});
