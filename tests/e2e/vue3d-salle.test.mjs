// The 3-D room itself in the real window: its graphics context, its preparation stopped or
// failing, its camera opening from the front, the overviews it is fed (lamps missing, entries
// malformed, strobes that start again, the last overview after a new lamp list), its names
// placed when the camera stops and never under the controls on the image, and a glide that a
// pause cut short. Rooms are made in the page straight from the room's module, on a canvas of
// their own, and stopped after each test; the view's own room is opened from the Plan screen.
// Whether this machine's WebKit gives the page a WebGL 2 context decides whether the checks run.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { attendreEcran, ouvrirVue3d, tailleFenetre } from "./ecran.mjs";
import { jusqua, Programme } from "./programme.mjs";
import { essaiAvec, fixture } from "./salle.mjs";

let programme;
let session;
let webgl = false;

// In the page: the room's module, a canvas and a names layer over the page, a room made on
// them and fed, its status, and its stillness (no image for 300 ms).
const OUTILS = `window.__salle = {
  async module() {
    return import(new URL("vue3d-salle.js", document.baseURI).href);
  },
  toile() {
    const c = document.createElement("canvas");
    c.style.cssText = "position:fixed;left:0;top:0;width:640px;height:360px;z-index:90";
    document.body.append(c);
    return c;
  },
  calque() {
    const n = document.createElement("div");
    n.className = "vue3d-noms";
    n.style.cssText = "position:fixed;left:0;top:0;width:640px;height:360px;z-index:91;pointer-events:none";
    document.body.append(n);
    return n;
  },
  async creer(lampes, options = {}) {
    const m = await this.module();
    this.fin();
    this.t = this.toile();
    this.n = this.calque();
    this.nouvelles = [];
    this.s = await m.creerSalle(this.t, this.n,
      { surEtat: (nom, detail) => this.nouvelles.push(nom + " " + String(detail)), ...options });
    if (lampes) this.s.changerLampes(lampes);
    return this.s.etat();
  },
  fin() {
    if (this.s) this.s.arreter();
    if (this.t) this.t.remove();
    if (this.n) this.n.remove();
    this.s = this.t = this.n = null;
  },
  // Waits until \`f\`() holds (50 ms steps, 60 s at most).
  async jusqua(f, quoi) {
    const fin = performance.now() + 60000;
    while (!f()) {
      if (performance.now() > fin) throw new Error("never: " + quoi);
      await new Promise((r) => setTimeout(r, 50));
    }
  },
  // Waits for \`n\` more images.
  async images(n = 1) {
    const but = this.s.etat().images + n;
    await this.jusqua(() => this.s.etat().images >= but, n + " more images");
    return this.s.etat();
  },
  // The room after an image that shows the targets at once (a pause and a resume skip to them).
  async cibles() {
    this.s.marche(false);
    this.s.marche(true);
    return this.images(1);
  },
  // The opening glide over and the names placed.
  async pose() {
    await this.jusqua(() => !this.n.classList.contains("bouge"), "the end of the glide");
    return this.s.etat();
  },
};`;

// How long a script may run in the page: longer than a wait of `S.jusqua`, so that a wait
// that never ends is told by its own name, not by the driver's time-out.
const DELAI_SCRIPT = 150000;

// Runs an async function body in the page with `S` (the tools) in scope; its value comes back.
function page(corps, args = []) {
  return session.executerAsync(`const fin = arguments[arguments.length - 1]; const S = window.__salle;
    (async (...args) => { ${corps} })(...Array.prototype.slice.call(arguments, 0, -1))
      .then(fin, (e) => fin({ erreurPage: String(e) + " " + (e && e.stack) }));`, args, DELAI_SCRIPT + 10000);
}
async function dansLaPage(corps, args) {
  const r = await page(corps, args);
  if (r && typeof r === "object" && "erreurPage" in r) throw new Error(r.erreurPage);
  return r;
}

const LAMPES = [
  { id: "par", cle: "par", nom: "Par", forme: "projecteur", x: 0.3, y: 0.25 },
  { id: "lyre", cle: "lyre", nom: "Lyre", forme: "lyre", pointe: true, x: 0.7, y: 0.25 },
];
const lit = (id, extra = {}) => ({ id, couleur: [255, 120, 0], force: 1, ...extra });

before(async () => {
  // The par hangs from the truss at its left end, where its name meets the views' buttons.
  const donnees = JSON.parse(fixture("salle-repetition.json"));
  donnees.plan = { ...donnees.plan, par: { x: 0.1, y: 0.12 } };
  const essai = essaiAvec({ "donnees.json": JSON.stringify(donnees) });
  programme = await Programme.ouvrir({}, { essai });
  session = programme.session;
  await attendreEcran(session);
  await session.delaiScripts(DELAI_SCRIPT);
  await session.executer(OUTILS);
  webgl = await session.executer(`const g = document.createElement("canvas").getContext("webgl2",
    { failIfMajorPerformanceCaveat: true }); if (g && g.getExtension("WEBGL_lose_context"))
    g.getExtension("WEBGL_lose_context").loseContext(); return !!g;`);
});

after(async () => {
  await session?.executer("if (window.__salle) window.__salle.fin();").catch(() => {});
  await programme?.fermer();
});

test("the view's context has no antialiasing and refuses a crippled renderer", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  const e = await ouvrirVue3d(session);
  assert.equal(e.mode, "3d");
  const attributs = await session.executer(`const a = document.querySelector(".vue3d-toile").getContext("webgl2")
    .getContextAttributes(); return [a.antialias, a.alpha, a.stencil, a.powerPreference, a.failIfMajorPerformanceCaveat];`);
  assert.deepEqual(attributs, [false, false, false, "default", true]);
});

test("a room stopped while it prepares, or failing, rejects and drops its context", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  const r = await dansLaPage(`const m = await S.module();
    const t1 = S.toile();
    const p = m.creerSalle(t1, null, {});
    p.arreter();
    let arret = null;
    try { await p; } catch (e) { arret = e.message; }
    const perdu1 = t1.getContext("webgl2").isContextLost();
    t1.remove();
    const t2 = S.toile();
    let panne = null;
    try {
      await m.creerSalle(t2, null, { reglages: { get brume() { throw new Error("réglage illisible"); } } });
    } catch (e) { panne = e.message; }
    const perdu2 = t2.getContext("webgl2").isContextLost();
    t2.remove();
    return { arret, perdu1, panne, perdu2 };`);
  assert.deepEqual(r, { arret: "Salle arrêtée pendant sa préparation.", perdu1: true, panne: "réglage illisible", perdu2: true });
});

test("the camera opens from the front and glides to the whole view in 0.9 s", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  const r = await dansLaPage(`const e = await S.creer(null);
    const debut = { vue: e.vue, bouge: S.n.classList.contains("bouge"), calme: matchMedia("(prefers-reduced-motion: reduce)").matches };
    const fin = await S.pose();
    return { debut, fin: { vue: fin.vue, nouvelles: S.nouvelles } };`);
  if (r.debut.calme) return t.skip("this machine prefers reduced motion: the camera starts on the whole view");
  assert.deepEqual(r.debut, { vue: { azimut: 0, elevation: 6, distance: 1 }, bouge: true, calme: false });
  assert.deepEqual(r.fin, { vue: { azimut: 20, elevation: 13, distance: 1.1 }, nouvelles: [] });
});

test("the rings were compiled with the room: choosing a lamp compiles nothing", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  const r = await dansLaPage(`await S.creer(arguments[0]);
    S.s.apercu({ lampes: [arguments[1], arguments[2]] });
    const avant = await S.cibles();
    S.s.choisir("lyre");
    const apres = await S.images(1);
    return [avant.programmes, apres.programmes, apres.anneaux];`, [LAMPES, lit("par"), lit("lyre")]);
  assert.equal(r[2], 1);
  assert.equal(r[1], r[0], `shader programs before and after a choice: ${r[0]} → ${r[1]}`);
});

test("the overview: a lamp missing goes dark, a malformed entry changes nothing, a new list shows the last one", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  // The glows written (one per lit lamp here) at the image that shows each overview's targets.
  const cas = [
    ["both lit", [lit("par"), lit("lyre")], 2],
    ["the lyre missing", [lit("par")], 1],
    ["both lit again", [lit("par"), lit("lyre")], 2],
    ["a force that is not a number", [lit("par"), lit("lyre", { couleur: [0, 0, 0], force: "1" })], 2],
    ["a colour of two values", [lit("par"), lit("lyre", { couleur: [0, 0] })], 2],
    ["no force", [lit("par"), { id: "lyre", couleur: [0, 0, 0] }], 2],
  ];
  const halos = await dansLaPage(`await S.creer(arguments[0]);
    const vus = [];
    for (const lampes of arguments[1]) {
      S.s.apercu({ lampes });
      vus.push((await S.cibles()).halos);
    }
    return vus;`, [LAMPES, cas.map((c) => c[1])]);
  cas.forEach(([quoi, , attendu], i) => assert.equal(halos[i], attendu, `${quoi}: ${JSON.stringify(halos)}`));
  // A lamp added to the list lights at once from the last overview, not at the next one.
  const apres = await dansLaPage(`await S.creer([arguments[0][0]]);
    S.s.apercu({ lampes: [arguments[1], arguments[2]] });
    const avant = (await S.cibles()).halos;
    S.s.changerLampes(arguments[0]);
    return [avant, (await S.cibles()).halos];`, [LAMPES, lit("par"), lit("lyre")]);
  assert.deepEqual(apres, [1, 2]);
});

test("a strobe that starts again starts afresh", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  const r = await dansLaPage(`await S.creer(arguments[0]);
    const lampes = [arguments[1], arguments[2]];
    S.s.apercu({ lampes, strobe: 8 });
    await S.jusqua(() => S.s.etat().eclairs >= 3, "three flashes");
    const avant = S.s.etat().eclairs;
    S.s.apercu({ lampes, strobe: null });
    await S.images(1);
    S.s.apercu({ lampes, strobe: 8 });
    await S.images(1);
    const apres = S.s.etat().eclairs;
    S.s.apercu({ lampes, strobe: null });
    return [avant, apres];`, [LAMPES, lit("par"), lit("lyre")]);
  // A new strobe shows its first flash a third of a second after it starts.
  assert.ok(r[0] >= 3 && r[1] <= 1, JSON.stringify(r));
});

test("names are placed when the camera stops, not at every image", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  const r = await dansLaPage(`await S.creer(arguments[0]);
    const lampes = [arguments[1], arguments[2]];
    S.s.apercu({ lampes });
    await S.pose();
    S.s.apercu({ lampes, strobe: 8 });
    await S.images(2);
    let places = 0;
    for (const n of S.n.querySelectorAll(".vue3d-nom")) {
      Object.defineProperty(n.style, "transform", { configurable: true,
        get() { return this.getPropertyValue("transform"); },
        set(v) { places += 1; this.setProperty("transform", v); } });
    }
    await S.images(5);
    const pendantStrobe = places;
    S.s.apercu({ lampes, strobe: null });
    await S.images(1);
    S.t.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", bubbles: true }));
    const pendantGeste = places;
    await S.jusqua(() => places > 0, "the names placed after the camera stopped");
    await new Promise((r) => setTimeout(r, 500));
    return { pendantStrobe, pendantGeste, apresArret: places, bouge: S.n.classList.contains("bouge") };`,
  [LAMPES, lit("par"), lit("lyre")]);
  assert.deepEqual(r, { pendantStrobe: 0, pendantGeste: 0, apresArret: 2, bouge: false });
});

test("a glide cut by a pause goes on from where the camera stands", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  // The pause must come while the glide is under way: a busy page may look only after the
  // glide has ended (a glide takes few images there), and then the glide is made again.
  const r = await dansLaPage(`await S.creer(arguments[0]);
    await S.pose();
    let coupee = 86;
    let essais = 0;
    while (coupee >= 86 && essais < 5) {
      if (essais++ > 0) {
        S.s.marche(true);
        S.s.vue("face");
        await S.pose();
      }
      S.s.vue("dessus");
      await S.jusqua(() => S.s.etat().vue.elevation > 20, "the glide under way");
      S.s.marche(false);
      coupee = S.s.etat().vue.elevation;
    }
    if (coupee >= 86) return { coupee, essais };
    await new Promise((r) => setTimeout(r, 800));
    S.s.marche(true);
    const reprise = (await S.images(2)).vue.elevation;
    await S.pose();
    return { coupee, reprise, fin: S.s.etat().vue.elevation, essais };`, [LAMPES]);
  if (r.essais > 1) t.diagnostic(`the pause came during glide ${r.essais}`);
  assert.ok(r.coupee > 20 && r.coupee < 86, `the pause never came during the glide: ${JSON.stringify(r)}`);
  assert.ok(r.reprise >= r.coupee && r.reprise < 86, `the camera jumped to the end of the glide: ${JSON.stringify(r)}`);
  assert.equal(r.fin, 86);
});

test("no lamp name is hidden under the controls on the image", async (t) => {
  if (!webgl) return t.skip("no WebGL 2 here");
  await session.executer("window.__salle.fin();");
  // The names of every lamp shown, and those under one of the controls on the image.
  const lire = () => session.executer(`const boite = (e) => e.getBoundingClientRect();
    const commandes = [...document.querySelectorAll(".vue3d-cadre :is(.vue3d-vues, .vue3d-plus, .vue3d-brume, .vue3d-mot)")]
      .map(boite).filter((b) => b.width > 0);
    const noms = [...document.querySelectorAll(".vue3d-nom")].filter((n) => getComputedStyle(n).display !== "none");
    return { montres: noms.length, sous: noms.filter((n) => commandes.some((c) => { const b = boite(n);
      return b.left < c.right && c.left < b.right && b.top < c.bottom && c.top < b.bottom; })).map((n) => n.textContent) };`);
  const etat3d = () => session.executer("return vue3dEtat();");
  const bouge = () => session.executer("return document.querySelector('.vue3d-noms').classList.contains('bouge');");
  const vus = [];
  for (const [largeur, hauteur] of [[1024, 620], [1280, 760]]) {
    await tailleFenetre(programme, largeur, hauteur);
    await ouvrirVue3d(session);
    await session.executer("document.querySelectorAll('.vue3d-vues button')[1].click();");
    await jusqua(async () => (await etat3d()).vue.elevation === 6 && !(await bouge()), "the glide to the front did not end", 30000);
    // Closer and closer from the front: the lamps under the truss rise toward the top of the image.
    for (let pas = 0; pas < 6; pas++) {
      const avant = await etat3d();
      await session.executer(`document.querySelector(".vue3d-toile").dispatchEvent(new KeyboardEvent("keydown",
        { key: "+", bubbles: true, cancelable: true }));`);
      // Stopped closer, with an image drawn since (a short glide may take a single image).
      await jusqua(async () => {
        const e = await etat3d();
        return !(await bouge()) && e.vue.distance < avant.vue.distance && e.images > avant.images;
      }, "the camera did not stop", 30000);
      const noms = await lire();
      const distance = (await etat3d()).vue.distance.toFixed(2);
      vus.push(`${largeur} at ${distance}: ${noms.montres} names`);
      assert.deepEqual(noms.sous, [], `${largeur} × ${hauteur}, distance ${distance}`);
    }
  }
  t.diagnostic(vus.join("; "));
});
