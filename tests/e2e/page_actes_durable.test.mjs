// The track editor over a long evening, in the real window, on a room of three lamps and a
// hand-made act of 30 s: while the act plays the playhead moves by itself, with no frame loop,
// stands where the music is and brings the view along; a change elsewhere in the act leaves
// the chosen block's panel as it is, a change of that block shows in it; and no slider writes
// a custom property of its own, while each still fills its track up to its value in its tint.
// (A frame loop for the whole play, a panel built anew at every change and a custom property
// written on every new slider made the web view keep memory without end.)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { ouvrirEcran, tailleFenetre } from "./ecran.mjs";
import { commande, construction, jusqua, pixel } from "./programme.mjs";
import { demarrerPulsePret, dossierDonnees, essaiAvec, fixture } from "./salle.mjs";

const bloc = (id, debut, duree, couleur) => ({
  id, debut, duree, nom: "", reglage: { allumee: true, couleur, force: 50 }, arrivee: 0.5, depart: 0.5, boutons: [],
});
const ACTE = { id: "valse", nom: "Valse", musique: "Valse.wav", chansons: [], fin: 0, duree: 30, reperes: [], aLaMain: true };
const VOIES = {
  format: 1,
  voies: [
    { id: "v-face", nom: "Face jardin", lampes: ["face"], muette: false, blocs: [bloc("b-face", 2, 4, [128, 0, 255, 0])] },
    { id: "v-contre", nom: "Contre", lampes: ["contre"], muette: false, blocs: [bloc("b-contre", 3, 2, [0, 255, 0, 0])] },
  ],
};

let programme;
let session;
let pulse;

before(async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-trois-lampes.json") });
  const donnees = dossierDonnees(essai);
  for (const dossier of ["musiques", "actes"]) mkdirSync(path.join(donnees, dossier), { recursive: true });
  execFileSync("sox", ["-n", "-r", "44100", "-c", "1", "-b", "16", path.join(donnees, "musiques", "Valse.wav"),
    "synth", "30", "sine", "440", "vol", "0.2"]);
  writeFileSync(path.join(donnees, "actes", "valse.json"), JSON.stringify(ACTE, null, 2));
  writeFileSync(path.join(donnees, "actes", "valse.blocs"), JSON.stringify(VOIES, null, 2));
  pulse = await demarrerPulsePret(essai.racine);
  // Painted by Skia on the processor: under Xvfb the web view's other painter is Mesa's software
  // GL, whose workers sometimes crash the web process on a busy machine (what is checked here,
  // the frames asked for, the line's place and the sliders' colours, is the same either way).
  programme = await ouvrirEcran({ PULSE_SERVER: pulse.serveur, WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" }, { essai });
  session = programme.session;
  await tailleFenetre(programme, 1280, 760);
  await session.executer("montrerVue('spectacle');");
  await page("await preparer('valse'); if (!composition) await basculerComposition();");
  await jusqua(async () => (await session.executer("return Frise.etat().echelle;")) > 0, "the editor has no scale");
});

after(async () => {
  await programme?.fermer();
  pulse?.processus.kill("SIGTERM");
});

// A script run in the page; a loaded test machine may take a while.
const page = (corps, args = []) => session.executerAsync(
  `const fin = arguments[arguments.length - 1]; (async () => { ${corps} })().then(fin, (e) => fin({ erreur: String(e) }));`, args, 60000);

async function cliquerAuCentre(css) {
  const [x, y] = await session.executer(`const e = document.querySelector(arguments[0]); e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const r = e.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`, [css]);
  const f = await programme.fenetre();
  commande("wmctrl", ["-i", "-a", f]);
  commande("xdotool", ["mousemove", "--window", f, String(x), String(y), "click", "1"]);
}

test("while the act plays, the playhead moves by itself with no frame loop, stands where the music is and brings the view along", async () => {
  // Every frame asked for, from now on.
  await session.executer(`window.__images = 0;
    const vrai = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => { window.__images += 1; return vrai(f); };`);
  await page("await allerA(1); await basculerLecture();");
  await jusqua(() => session.executer("return !!(etatSpectacle && etatSpectacle.joue) && Frise.etat().position > 1.2;"), "the act does not play");
  // No frame asked for during a second and a half of play; then the line, read at a frame
  // every 50 ms for a second, against the music's position (the reading carried on with the
  // clock, as the editor tells it).
  const images = await page("window.__images = 0; await new Promise((ok) => setTimeout(ok, 1500)); return window.__images;");
  assert.equal(images, 0, "frames were asked for while the act played with no gesture");
  const r = await page(`const fond = document.querySelector('.frise-fond');
    const releves = [];
    for (let i = 0; i < 20; i += 1) {
      await new Promise((ok) => setTimeout(ok, 50));
      await new Promise((ok) => requestAnimationFrame(ok));
      const s = Frise.etat();
      const ligne = document.querySelector('.tete-lecture').getBoundingClientRect().left - fond.getBoundingClientRect().left;
      const marque = document.querySelector('.tete-regle').getBoundingClientRect().left - fond.getBoundingClientRect().left;
      releves.push({ ligne, marque, voulu: s.noms + s.position * s.echelle, echelle: s.echelle });
    }
    return { releves };`);
  for (const { ligne, marque, voulu, echelle } of r.releves) {
    const marge = 0.05 * echelle + 1;
    assert.ok(Math.abs(ligne - voulu) <= marge && Math.abs(marque - voulu) <= marge,
      `the playhead at ${ligne} px, its ruler mark at ${marque} px, the music at ${voulu} px (${echelle} px/s)`);
  }
  const [premier, dernier] = [r.releves[0], r.releves.at(-1)];
  assert.ok(dernier.ligne - premier.ligne > 0.5 * premier.echelle, `the line moved ${dernier.ligne - premier.ligne} px in about a second`);
  for (let i = 1; i < r.releves.length; i += 1) {
    assert.ok(r.releves[i].ligne >= r.releves[i - 1].ligne - 0.1 * premier.echelle - 1, "the line went back");
  }

  // At the largest scale, the line that leaves the view to the right brings the view along, 24 px
  // from its left edge.
  const saut = await page(`for (let i = 0; i < 12 && Frise.etat().echelle < 200; i += 1) document.querySelector('.frise-outils [title="Voir de plus près"]').click();
    await new Promise((ok) => setTimeout(ok, 300));
    const p = document.querySelector('.frise-pistes');
    const s = Frise.etat();
    const depart = p.scrollLeft;
    const bord = (depart + p.clientWidth - s.noms) / s.echelle;
    await allerA(bord - 0.6);
    for (let i = 0; i < 500 && p.scrollLeft === depart; i += 1) await new Promise((ok) => setTimeout(ok, 10));
    return { gauche: p.scrollLeft, depart, bord, apres: Frise.etat().position, echelle: s.echelle };`);
  assert.notEqual(saut.gauche, saut.depart, "the view did not follow the line");
  assert.equal(saut.echelle, 200);
  // The line stood 24 px from the view's new left edge when the view jumped: once it had left
  // the view, and no later than the music's position when the jump was seen.
  const auSaut = (saut.gauche + 24) / saut.echelle;
  assert.ok(auSaut >= saut.bord - 0.01 && auSaut <= saut.apres + 0.01,
    `the view jumped to put the line at ${auSaut} s on its left edge; it had left the view at ${saut.bord} s, the music was at ${saut.apres} s`);
  // A view scrolled by hand ahead of the line is not brought back.
  const devant = await session.executer("const p = document.querySelector('.frise-pistes'); p.scrollLeft = p.scrollWidth; return p.scrollLeft;");
  await new Promise((ok) => setTimeout(ok, 1500));
  assert.equal(await session.executer("return document.querySelector('.frise-pistes').scrollLeft;"), devant, "the view was brought back");
  await page("await basculerLecture();");
  await jusqua(() => session.executer("return !(etatSpectacle && etatSpectacle.joue);"), "the act did not pause");
});

test("a change elsewhere in the act leaves the chosen block's panel as it is; a change of the block shows in it", async () => {
  await page(`if (etatSpectacle && etatSpectacle.joue) await basculerLecture();
    document.querySelector('.frise-outils [title="Toute la musique d’un coup d’œil"]').click();`);
  const blocFace = '.piste[data-piste="face"] .bloc[data-cle="b-face"]';
  await jusqua(() => session.executer("return !!document.querySelector(arguments[0]);", [blocFace]), "the block is not drawn");
  await cliquerAuCentre(blocFace);
  await jusqua(() => session.executer("return Frise.etat().selection.join() === 'b-face' && !!document.querySelector('.frise-panneau input[type=range]');"),
    "the block was not chosen");
  await session.executer("window.__panneau = [...document.querySelectorAll('.frise-panneau *')];");
  const garde = () => session.executer(`const maintenant = [...document.querySelectorAll('.frise-panneau *')];
    return maintenant.length === window.__panneau.length && maintenant.every((x, i) => x === window.__panneau[i]);`);
  const ailleurs = [
    ["a block laid on another lamp's track", "v.blocs.push({ ...v.blocs[0], id: 'b-contre-2', debut: 8 });"],
    ["a cue mark laid on the whole room", "a.reperes = [{ t: 10, nom: 'Rouge', scene: { face: { ...DEFAUT_REGLAGE, allumee: true } }, fondu: 0.5 }];"],
  ];
  for (const [quoi, edition] of ailleurs) {
    const garde1 = await page(`return changerActe((a) => { const v = a.voies.find((x) => x.id === 'v-contre'); ${edition} });`);
    assert.equal(garde1, true, `${quoi}: the change was not kept`);
    assert.ok(await garde(), `${quoi}: the panel was drawn anew`);
  }
  // A colour chosen in the panel: the block takes it and the panel shows it.
  await page(`[...document.querySelectorAll('.frise-panneau .nuancier .teinte')].find((b) => b.textContent === 'Bleu').click();
    await fileActe.vide();`);
  const vu = await session.executer(`return {
    presse: [...document.querySelectorAll('.frise-panneau .nuancier .teinte[aria-pressed="true"]')].map((b) => b.textContent),
    couleur: acteChoisi.voies.find((v) => v.id === 'v-face').blocs[0].reglage.couleur,
    etiquette: document.querySelector(arguments[0] + ' .bloc-nom').textContent };`, [blocFace]);
  assert.deepEqual(vu, { presse: ["Bleu"], couleur: [0, 0, 255, 0], etiquette: "Bleu" });
});

test("no slider writes a custom property of its own, and each fills its track up to its value in its tint", async () => {
  // The block of « Face jardin » in red 128, green 0, blue 255 at force 50 (128 of 255).
  await page(`await changerActe((a) => { a.voies.find((v) => v.id === 'v-face').blocs[0].reglage.couleur = [128, 0, 255, 0]; });
    if (Frise.etat().selection.join() !== 'b-face') throw new Error('the block is no longer chosen');`);
  const curseurs = await session.executer(`return [...document.querySelectorAll('input[type=range]')]
    .map((x) => [x.closest('.curseur') ? x.closest('.curseur').querySelector('label span').textContent : x.id, [...x.style].filter((n) => n.startsWith('--'))])
    .filter(([, noms]) => noms.length);`);
  assert.deepEqual(curseurs, [], "sliders with custom properties of their own");
  const cas = [
    ["Rouge", [255, 77, 77], [38, 44, 57]],
    ["Vert", [38, 44, 57], [38, 44, 57]],
    ["Bleu", [91, 141, 255], [91, 141, 255]],
    ["Force de la lumière", [255, 178, 36], [38, 44, 57]],
  ];
  const rgb = (texte) => texte.match(/\d+/g).slice(0, 3).map(Number);
  for (const [nom, gauche, droite] of cas) {
    const r = await page(`const c = [...document.querySelectorAll('.frise-panneau .curseur')].find((x) => x.querySelector('label span').textContent === arguments[0]);
      c.scrollIntoView({ block: 'center' });
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      const r = c.querySelector('input').getBoundingClientRect();
      return [r.left, r.width, r.top + r.height / 2];`, [nom]);
    const fichier = path.join(construction, `curseur-${nom.split(" ")[0].toLowerCase()}.png`);
    writeFileSync(fichier, await session.capture());
    const [x, largeur, y] = r;
    const lu = [0.25, 0.75].map((f) => rgb(pixel(fichier, Math.round(x + f * largeur), Math.round(y))));
    for (const [i, voulu] of [gauche, droite].entries()) {
      assert.ok(lu[i].every((v, k) => Math.abs(v - voulu[k]) <= 2), `« ${nom} » at ${i ? "three quarters" : "a quarter"} of its track: ${lu[i]}, not ${voulu}`);
    }
  }
});
