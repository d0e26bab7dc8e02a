// The 3-D room view and the rehearsal in the real program: a par, a moving head with two copies,
// a bar and a lamp with arms on the fake USB box, the music on a private PulseAudio daemon with
// a null sink. The view is opened from the Plan screen, its notice saying only that it prepares;
// whether this machine's WebKit gives the page a WebGL 2 context decides whether the 3-D checks
// run or the fallback is asserted (the skipped checks are reported as such). A rehearsal then
// plays an act whose cue marks light every lamp, in the 3-D room only: the box keeps the room's
// blue, byte for byte, while the rehearsal's state shows colours and the sink carries the music;
// the room's act playing pauses it. vue3d-sans.test.mjs proves the fallback with WebGL switched
// off.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as attendre } from "node:timers/promises";

import {
  allerA, attendreEcran, attendreVue3d, ecouterMessages, fr, messagesVus, ouvrirVue3d, photographier, tailleFenetre,
} from "./ecran.mjs";
import { jusqua } from "./programme.mjs";
import { Session } from "./webdriver.mjs";
import { demarrerPulsePret, dossierDonnees, essaiAvec, fixture, ouvrirAvecBoitier } from "./salle.mjs";

const CHOIX = JSON.stringify({ modele: "enttec-dmx-usb-pro", port: "/dev/ttyUSB7", serie: "A1B2C3D4", version: 1 });
const IMPOSSIBLE = "La vue 3D ne peut pas s’afficher sur cet ordinateur. Le plan reste disponible.";
const ECHEC = "La vue 3D n’a pas pu s’ouvrir. Le plan reste disponible.";
const PREPARATION = "Préparation de la vue 3D…";
const LENTE = "La vue 3D ralentissait l’écran : le plan a repris sa place. Vos lampes, elles, n’ont pas été gênées.";
// The room's canvas loses its graphics context, as a driver reset would make it.
const PERDRE_LE_CONTEXTE = `document.querySelector(".vue3d-toile").getContext("webgl2").getExtension("WEBGL_lose_context").loseContext();`;
const BLEU = [0, 0, 255, 0];
const ROUGE = [255, 0, 0, 0];
const IDS = ["par", "lyre", "barre", "araignee"];

let programme;
let boitier;
let session;
let donnees;
let pulse;
let parec;
let crete = 0;
let webgl = null; // null until known: true when the page got a WebGL 2 context

const reglage = (couleur) => ({ allumee: true, couleur, force: 100 });
const scene = (couleur) => Object.fromEntries(IDS.map((id) => [id, reglage(couleur)]));

const invoke = (nom, args) => session.invokeReussi(nom, args);
const etat3d = () => session.executer("return vue3dEtat();");
const cliquerVue3d = (selecteur, rang = 0) =>
  session.executer("document.querySelectorAll(arguments[0])[arguments[1]].click();", [selecteur, rang]);

// Waits until the room has drawn no image for 2 s, then gives its image count.
async function imagesAuRepos(raison) {
  let vu = -1;
  return jusqua(async () => {
    const n = (await etat3d()).images;
    if (n === vu) return n;
    vu = n;
    await attendre(2000);
    return (await etat3d()).images === n ? n : null;
  }, raison, 60000);
}

// A software renderer may be too slow for this machine under load: the view then goes back
// to the plan with its message, which is reported and the view opened again.
async function rouvrirSiLente(t) {
  if ((await etat3d()).mode === "3d") return;
  assert.ok((await messagesVus(session)).includes(fr(LENTE)), "the 3-D view left without the slow-computer message");
  t.diagnostic("the 3-D view was too slow on this machine and went back to the plan (lente); opened again");
  await cliquerVue3d(".vue3d-choix button:nth-child(2)");
  await jusqua(async () => (await etat3d()).pret, "the 3-D view did not open again", 60000);
}

before(async () => {
  const essai = essaiAvec({ "donnees.json": fixture("salle-repetition.json"), "boitier.json": CHOIX });
  pulse = await demarrerPulsePret(essai.racine);
  donnees = dossierDonnees(essai);
  mkdirSync(path.join(donnees, "musiques"), { recursive: true });
  mkdirSync(path.join(donnees, "actes"), { recursive: true });
  execFileSync("sox", ["-n", "-r", "48000", "-c", "1", "-b", "16", path.join(donnees, "musiques", "Valse.wav"),
    "synth", "30", "sine", "440", "vol", "0.5"]);
  writeFileSync(path.join(donnees, "actes", "perso-1.json"), JSON.stringify({
    id: "perso-1", nom: "Valse <i>rouge</i>", musique: "Valse.wav", fin: 0, duree: 30, aLaMain: true,
    reperes: [{ t: 0, nom: "tout rouge", scene: scene(ROUGE), fondu: 0 }],
  }));
  essai.env.PULSE_SERVER = pulse.serveur;
  ({ programme, boitier } = await ouvrirAvecBoitier(essai));
  session = programme.session;
  await attendreEcran(session);
  await ecouterMessages(session);
  await jusqua(async () => (await invoke("apercu")).boitierCode === "branche", "the box is not plugged in", 15000);
  const octets = [];
  parec = spawn("parec", ["-d", "spk.monitor", "--rate=8000", "--channels=1", "--format=s16le", "--latency-msec=20"],
    { env: pulse.env, stdio: ["ignore", "pipe", "ignore"] });
  parec.stdout.on("data", (d) => {
    octets.push(d);
    for (let i = 0; i + 1 < d.length; i += 2) crete = Math.max(crete, Math.abs(d.readInt16LE(i)));
  });
});

after(async () => {
  parec?.kill("SIGTERM");
  boitier?.arreter();
  await programme?.fermer();
  pulse?.processus.kill("SIGTERM");
});

test("without the Plan screen's section the view cannot open and says so", async (t) => {
  // Probed as the view does, so that a machine without WebGL 2 keeps no refusal from here.
  const gl = await session.executer(`const g = document.createElement("canvas").getContext("webgl2",
    { failIfMajorPerformanceCaveat: true }); if (g && g.getExtension("WEBGL_lose_context"))
    g.getExtension("WEBGL_lose_context").loseContext(); return !!g;`);
  if (!gl) return t.skip("no WebGL 2 here: the view refuses before making its panel");
  await allerA(session, "plan");
  await session.executer(`const plan = document.getElementById("plan"); plan.id = "plan-ailleurs";
    try { document.querySelector(".vue3d-choix button:nth-child(2)").click(); } finally { plan.id = "plan"; }`);
  await jusqua(async () => (await messagesVus(session)).includes(fr(ECHEC)), "no failure message", 10000);
  const e = await etat3d();
  assert.equal(e.mode, "plan");
  assert.equal(e.charge, false);
  assert.equal(await session.executer("return document.body.hasAttribute('data-vue3d');"), false);
});

test("the Plan screen opens the room in 3-D, or says why it cannot", async (t) => {
  await invoke("appliquer", { scene: scene(BLEU), fondu: 0 });
  await allerA(session, "plan");
  // The notice the click puts up while the room prepares, read before the page goes on.
  const avis = await session.executer(`document.querySelector(".vue3d-choix button:nth-child(2)").click();
    const a = document.querySelector(".vue3d-avis");
    return a && !a.hidden ? a.textContent : null;`);
  const e = await attendreVue3d(session);
  webgl = !e.refus;
  if (webgl) assert.equal(avis, PREPARATION, "the notice while the room prepares");
  if (!webgl) {
    assert.equal(e.refus, IMPOSSIBLE);
    assert.equal(e.mode, "plan");
    assert.ok((await messagesVus(session)).some((m) => m.includes(IMPOSSIBLE)));
    const charges = await session.executer(
      "return performance.getEntriesByType('resource').map((r) => r.name).filter((n) => /three|vue3d-/.test(n));");
    assert.deepEqual(charges, []);
    t.skip("this machine's WebKit refuses WebGL 2: the 3-D checks did not run");
    return;
  }
  assert.equal(e.mode, "3d");
  assert.equal(e.exemplaires, 5);
  assert.deepEqual(e.silhouettes, ["projecteur", "lyre", "lyre", "barre", "araignee"]);
  // Names reach the page as text only, one per copy: the moving head's two copies show two.
  const noms = await session.executer("return [...document.querySelectorAll('.vue3d-nom')].map((n) => n.textContent);");
  assert.equal(noms.length, 5, JSON.stringify(noms));
  assert.equal(noms.filter((n) => n === "Lyres <b>contre</b>").length, 2, JSON.stringify(noms));
  // Every lit lamp lights the floor or the curtain and glows at its lens.
  const eclaire = await jusqua(async () => {
    const x = await etat3d();
    return x.faisceaux > 0 && x.taches > 0 && x.halos >= 5 ? x : null;
  }, "no beam, spot or glow was drawn", 30000);
  assert.ok(eclaire.taches <= eclaire.halos, JSON.stringify(eclaire));
  await photographier(session, "vue3d-ensemble.png");
  // Without haze no cone shows, and the spots and glows stay.
  await cliquerVue3d(".vue3d-crans button", 0);
  const sansBrume = await jusqua(async () => {
    const x = await etat3d();
    return x.brume === "aucune" && x.faisceaux === 0 ? x : null;
  }, "the cones stayed without haze", 30000);
  assert.ok(sansBrume.taches > 0 && sansBrume.halos > 0, JSON.stringify(sansBrume));
  await cliquerVue3d(".vue3d-crans button", 1);
  await jusqua(async () => (await etat3d()).faisceaux > 0, "the cones did not come back with the haze", 30000);

  await cliquerVue3d(".vue3d-vues button", 2);
  // At the end of the glide the names show again.
  await jusqua(async () => {
    const x = await etat3d();
    return x.vue.elevation === 86 && !(await session.executer("return document.querySelector('.vue3d-noms').classList.contains('bouge');"));
  }, "the names stayed hidden after the camera's glide", 30000);
  await photographier(session, "vue3d-dessus.png");

  // A fixed ambiance settles and then draws nothing.
  const avant = await imagesAuRepos("a still room kept drawing");
  // A strobe keeps drawing, and the word gives its true rate.
  await invoke("strobe", { vitesse: 8 });
  await jusqua(async () => (await etat3d()).images > avant + 10, "a strobe drew no image", 30000);
  const mot = await session.executer("return document.querySelector('.vue3d-mot').textContent;");
  assert.equal(mot, fr("Strobe : 8 éclairs par seconde"));
  await invoke("strobe", { vitesse: null });
  // A software renderer here: its step and drawing time are reported, never hidden.
  const fin = await etat3d();
  t.diagnostic(`3-D: palier ${fin.palier}, msImage ${fin.msImage}, rapport ${fin.rapport}, images ${fin.images}`);
  await rouvrirSiLente(t);
});

test("the lit room at 1024 × 620 and 1280 × 760, from the whole view and from above", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  // The window stays at 1280 × 760 for the tests that follow.
  for (const [largeur, hauteur] of [[1024, 620], [1280, 760]]) {
    await tailleFenetre(programme, largeur, hauteur);
    // On the Plan screen in 3-D the dock's help gives its room to the rehearsal's button on a narrow window.
    const aide = await session.executer("return getComputedStyle(document.querySelector('.dock-aide')).display;");
    assert.equal(aide === "none", largeur <= 1180, `the dock's help at ${largeur}: ${aide}`);
    for (const [rang, vue, elevation] of [[0, "ensemble", 13], [2, "dessus", 86]]) {
      await cliquerVue3d(".vue3d-vues button", rang);
      await jusqua(async () => (await etat3d()).vue.elevation === elevation &&
        !(await session.executer("return document.querySelector('.vue3d-noms').classList.contains('bouge');")),
      `the glide to ${vue} did not end at ${largeur} × ${hauteur}`, 30000);
      // Names are placed once the camera stops: at least one shows, each inside the frame.
      const noms = await session.executer(`const cadre = document.querySelector(".vue3d-cadre").getBoundingClientRect();
        return [...document.querySelectorAll(".vue3d-nom")].filter((n) => getComputedStyle(n).display !== "none")
          .map((n) => { const r = n.getBoundingClientRect(); return r.left >= cadre.left && r.right <= cadre.right; });`);
      assert.ok(noms.length >= 1 && noms.every(Boolean), `${vue} ${largeur}: ${JSON.stringify(noms)}`);
      await photographier(session, `vue3d-${vue}-${largeur}.png`);
    }
    const e = await etat3d();
    t.diagnostic(`${largeur} × ${hauteur}: palier ${e.palier}, msImage ${e.msImage}, rapport ${e.rapport}, ` +
      `appels ${e.appels}, triangles ${e.triangles}, programmes ${e.programmes}`);
    await rouvrirSiLente(t);
  }
});

test("hovering a lamp marks it; two fingers bring the camera closer or farther", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  await cliquerVue3d(".vue3d-vues button", 0);
  await jusqua(() => session.executer("return !document.querySelector('.vue3d-noms').classList.contains('bouge');"),
    "the glide to the whole view did not end", 30000);
  // The par's name sits 4 px above its click box: the pointer goes just under the name.
  const survol = await jusqua(() => session.executer(`const n = [...document.querySelectorAll(".vue3d-nom")]
      .find((x) => x.textContent === arguments[0] && getComputedStyle(x).display !== "none");
    if (!n) return null;
    const r = n.getBoundingClientRect();
    const toile = document.querySelector(".vue3d-toile");
    toile.dispatchEvent(new PointerEvent("pointermove", { clientX: r.left + r.width / 2, clientY: r.bottom + 10,
      pointerId: 7, pointerType: "mouse", bubbles: true }));
    return vue3dEtat().survol ? [vue3dEtat().survol, toile.style.cursor, n.classList.contains("survol")] : null;`,
  [fr("PAR face")]), "hovering the par marked nothing", 15000);
  assert.deepEqual(survol, ["par", "pointer", true]);
  await session.executer(`document.querySelector(".vue3d-toile").dispatchEvent(new PointerEvent("pointerleave"));`);
  assert.equal((await etat3d()).survol, null);

  const pincer = (ecartFin) => session.executer(`const toile = document.querySelector(".vue3d-toile");
    const r = toile.getBoundingClientRect(); const y = r.top + r.height / 2; const x = r.left + r.width / 2;
    const ev = (type, id, dx) => toile.dispatchEvent(new PointerEvent(type, { pointerId: id, pointerType: "touch",
      clientX: x + dx, clientY: y, bubbles: true, isPrimary: id === 1 }));
    ev("pointerdown", 1, -50); ev("pointerdown", 2, 50);
    ev("pointermove", 1, -arguments[0] / 2); ev("pointermove", 2, arguments[0] / 2);
    ev("pointerup", 1, -arguments[0] / 2); ev("pointerup", 2, arguments[0] / 2);
    return vue3dEtat().vue.distance;`, [ecartFin]);
  const depart = (await etat3d()).vue.distance;
  const pres = await pincer(200);
  assert.ok(Math.abs(pres - Math.max(0.55, depart / 2)) < 1e-9, `${depart} → ${pres}`);
  assert.equal(await pincer(20), 1.7);
  assert.equal((await etat3d()).choisi, null, "a pinch chose a lamp");
  await cliquerVue3d(".vue3d-vues button", 0);
});

test("full screen covers the window, Escape gives it back, another screen leaves it", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here: the 3-D view stays on the plan");
  await session.executer(`document.querySelector(".vue3d-plein").click();`);
  await jusqua(async () => (await etat3d()).pleinFenetre === true, "the window did not go full screen", 30000);
  const noir = await session.executer("return getComputedStyle(document.querySelector('.vue3d-securite')).display;");
  assert.equal(noir, "flex");
  // A gesture brings back the controls that 3 s of stillness faded.
  await session.executer(`window.dispatchEvent(new PointerEvent("pointermove"));`);
  assert.equal(await session.executer("return document.querySelector('.vue3d-cadre').classList.contains('calme');"), false);
  await photographier(session, "vue3d-plein-ecran.png");
  await session.executer(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));`);
  await jusqua(async () => (await etat3d()).plein === null, "Escape did not leave full screen", 30000);
  await session.executer(`document.querySelector(".vue3d-plein").click();`);
  await jusqua(async () => (await etat3d()).pleinFenetre === true, "the window did not go full screen again", 30000);
  // The rail is under the full-screen frame: the screen is changed as the rail's click does.
  await session.executer(`montrerVue("lampes");`);
  await jusqua(async () => (await etat3d()).plein === null, "another screen kept full screen", 30000);
  assert.equal((await etat3d()).pleinFenetre, false);
  await allerA(session, "plan");
});

test("full screen refused by the window fills it; a pointer resting on the controls keeps them", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here: the 3-D view stays on the plan");
  await jusqua(async () => (await etat3d()).mode === "3d", "the 3-D view is not shown");
  await session.executer(`window.__lignes = [];
    const ecrire = console.error;
    console.error = (...a) => { window.__lignes.push(a.join(" ")); return ecrire.apply(console, a); };
    const vraie = fenetreCoquille;
    window.__vraieFenetre = vraie;
    window.fenetreCoquille = () => ({ ...vraie(), setFullscreen: () => Promise.reject(new Error("refusé")) });
    document.querySelector(".vue3d-cadre").requestFullscreen = () => Promise.reject(new Error("refusé"));`);
  try {
    await session.executer(`document.querySelector(".vue3d-plein").click();`);
    await jusqua(async () => {
      const lignes = await session.executer("return window.__lignes;");
      return lignes.includes("Vue 3D : plein écran refusé, la vue remplit la fenêtre.") ? lignes : null;
    }, "the browser's refusal was not written to the console", 10000);
    const lignes = await session.executer("return window.__lignes;");
    assert.ok(lignes.includes("Vue 3D : la fenêtre ne passe pas en plein écran, la vue la remplit."), JSON.stringify(lignes));
    const e = await etat3d();
    assert.equal(e.plein, "fenetre");
    assert.equal(e.pleinFenetre, false);
    // Resting on the views keeps the controls past 3 s; elsewhere they fade.
    const vues = await session.element(".vue3d-vues button");
    await session.actionsSouris([{ type: "pointerMove", duration: 0, origin: Session.reference(vues), x: 0, y: 0 }]);
    await attendre(4500);
    assert.equal(await session.executer("return document.querySelector('.vue3d-cadre').classList.contains('calme');"),
      false, "the controls faded under the pointer");
    const toile = await session.element(".vue3d-toile");
    await session.actionsSouris([{ type: "pointerMove", duration: 0, origin: Session.reference(toile), x: 0, y: 0 }]);
    await jusqua(() => session.executer("return document.querySelector('.vue3d-cadre').classList.contains('calme');"),
      "the controls never faded", 15000);
  } finally {
    await session.executer(`window.fenetreCoquille = window.__vraieFenetre;
      delete document.querySelector(".vue3d-cadre").requestFullscreen;
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));`);
  }
  await jusqua(async () => (await etat3d()).plein === null, "Escape did not leave the fallback", 30000);
});

test("a rehearsal plays on the PC and in the 3-D room, never at the box", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here: the rehearsal lives in the 3-D view");
  await jusqua(async () => (await etat3d()).mode === "3d", "the 3-D view is not shown");
  const salle = boitier.derniere().canaux.slice(0, 80);
  await session.executer(`document.querySelector(".repetition-ouvrir").click();`);
  await jusqua(() => session.executer("return document.querySelectorAll('.repetition-acte').length === 1;"),
    "the act list did not show");
  await photographier(session, "repetition-liste.png");
  await session.executer(`document.querySelector(".repetition-acte").click();`);
  await jusqua(() => session.executer("return repetitionEtat().active && repetitionEtat().joue;"), "the rehearsal did not start");
  const debut = performance.now();
  const vue = await jusqua(async () => {
    const v = await session.executer("return repetitionEtat().derniereVue;");
    return v && v.lampes.find((l) => l.id === "par" && l.couleur[0] > 200) ? v : null;
  }, "the rehearsal's lamps never turned red", 10000);
  assert.equal(vue.repetition, true);
  await photographier(session, "repetition-barre.png");
  await jusqua(() => crete > 8000, "the rehearsal's music never reached the sink", 10000);
  await attendre(Math.max(0, 10000 - (performance.now() - debut)));
  for (const trame of boitier.trames.filter((x) => x.quand >= debut)) {
    assert.deepEqual(trame.canaux.slice(0, 80), salle, "a frame at the box changed during the rehearsal");
  }
  // The room's act playing pauses it.
  await invoke("ouvrir_acte", { id: "perso-1" });
  await invoke("lecture", { joue: true });
  await jusqua(() => session.executer("return document.querySelector('.repetition-note').textContent === arguments[0];",
    [fr("Répétition en pause : un spectacle joue dans la salle.")]), "the rehearsal's note did not say it was paused", 5000);
  await invoke("arret");
  // Leaving shows the real room again.
  await session.executer(`[...document.querySelectorAll(".repetition-bandeau button")].at(-1).click();`);
  await jusqua(() => session.executer("return !document.body.hasAttribute('data-repetition');"), "the rehearsal did not end");
  assert.equal(await invoke("repetition_etat"), null);
});

test("three context losses end on the plan; after twenty openings a 21st still draws", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  for (let k = 0; k < 20; k++) {
    await session.executer(`document.querySelector("#vue3d .vue3d-choix button:nth-child(1)").click();`);
    await session.executer(`document.querySelector("#vue3d .vue3d-choix button:nth-child(2)").click();`);
    await jusqua(async () => (await etat3d()).pret, `opening ${k + 1} did not draw`, 30000);
  }
  const e = await etat3d();
  assert.ok(e.images >= 1 && !e.panne);
  // Going back and forth never costs the room its own graphics context.
  assert.equal(e.pertes, 0, "the openings made the web view drop the room's context");
  // Each loss stops the room after 5 s; "Réessayer" makes a new one on a new canvas. The second
  // comes as soon as the new room is ready, before its first moving frame, and that frame runs
  // before the context has said it is lost: it can make no shader, and the loss must still be
  // taken for a loss, not a failure.
  const dejaVus = (await messagesVus(session)).length;
  const perdreAvantLaPremiereImage = `const demander = window.requestAnimationFrame;
    window.requestAnimationFrame = (f) => demander.call(window, (t) => {
      if (window.requestAnimationFrame !== demander && vue3dEtat().pret) {
        window.requestAnimationFrame = demander;
        ${PERDRE_LE_CONTEXTE}
      }
      f(t);
    });`;
  for (let k = 0; k < 3; k++) {
    if (k === 1) {
      const x = await jusqua(async () => {
        const v = await etat3d();
        return v.pertes === 2 || v.mode === "plan" ? v : null;
      }, "the new room neither counted its lost context nor left", 30000);
      assert.ok(x.mode === "3d" && !x.panne, `a context lost before a frame ended the view: ${JSON.stringify(x)}`);
    } else {
      await jusqua(async () => (await etat3d()).pret, "the room is not ready to lose its context", 30000);
      await session.executer(PERDRE_LE_CONTEXTE);
    }
    if (k === 2) break;
    await jusqua(() => session.executer(`const b = document.querySelector(".vue3d-avis button.principal");
      if (!b) return false; ${k === 0 ? perdreAvantLaPremiereImage : ""} b.click(); return true;`),
    "the stopped notice did not offer to try again", 15000);
  }
  await jusqua(async () => (await etat3d()).mode === "plan", "three losses did not end on the plan", 10000);
  const vus = (await messagesVus(session)).slice(dejaVus);
  assert.ok(vus.includes(fr(IMPOSSIBLE)) && !vus.includes(fr(ECHEC)),
    `three losses ended on the plan without their message; seen: ${JSON.stringify(vus)}, view: ${JSON.stringify(await etat3d())}`);
});
