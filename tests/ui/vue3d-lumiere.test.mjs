// The 3-D room's lamps between two overviews: how an overview entry becomes a lamp's target,
// what a lamp missing from it shows, the strobe flashes drawn from the last lit reading, the
// shown values following their targets, the camera's glides and the names kept out from under
// the controls on the image.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as C from '../../ui/vue3d-calcul.js';

const pres = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} ≉ ${b}`);
const lumiere = (r, v, b) => ({ r, v, b });
const montre = (e) => lumiere(e.m.r, e.m.v, e.m.b);
const cible = (e) => lumiere(e.c.r, e.c.v, e.c.b);

// A room of lamps by id → description (forme, zones, bras).
function salle(lampes) {
  const etats = new Map();
  for (const [id, l] of Object.entries(lampes)) etats.set(id, C.nouvelEtatLampe(id, id, C.traitsDeLampe(l)));
  return { lum: C.nouvelleLumiere(), etats };
}
const entree = (id, couleur, force = 1, extra = {}) => ({ id, couleur, force, ...extra });
const lire = (s, lampes, extra = {}, options = {}) => C.lireApercu(s.lum, s.etats, { lampes, ...extra }, options);
// Images of `dt` seconds until `n` have gone by; gives the shown red of lamp `id` at each.
function images(s, id, n, dt = 0.03) {
  const rouges = [];
  for (let k = 0; k < n; k++) {
    C.avancerLampes(s.lum, s.etats, dt, false, false);
    rouges.push(s.etats.get(id).m.r);
  }
  return rouges;
}

test('an entry without a finite force or a whole colour changes nothing; pan and tilt are clamped, 0.5 when missing', () => {
  const s = salle({ par: { forme: 'projecteur' } });
  assert.equal(lire(s, [entree('par', [255, 0, 0], 0.2, { x: 0.25, y: 0.75 })]), true);
  const avant = { ...cible(s.etats.get('par')), x: 0.25, y: 0.75 };
  pres(avant.r, 0.351, 5e-4);
  const ignorees = [
    entree('par', [0, 255, 0], 'x'), entree('par', [0, 255, 0], NaN), entree('par', [0, 255, 0], null),
    entree('par', [0, 255, 0], Infinity), { id: 'par', couleur: [0, 255, 0] }, entree('par', [0, 255]),
    entree('par', 'vert'), entree('par', [0, NaN, 0]), entree('par', [0, '255', 0]), entree('par', undefined),
  ];
  for (const e of ignorees) {
    assert.equal(lire(s, [e]), false, JSON.stringify(e));
    const l = s.etats.get('par');
    assert.deepEqual({ ...cible(l), x: l.c.x, y: l.c.y }, avant, JSON.stringify(e));
  }
  const places = [
    // x, y given → target x, y
    [1.4, -0.2, 1, 0], [undefined, undefined, 0.5, 0.5], [null, 'haut', 0.5, 0.5], [0.3, NaN, 0.3, 0.5],
  ];
  for (const [x, y, cx, cy] of places) {
    lire(s, [entree('par', [255, 0, 0], 1, { x, y })]);
    assert.deepEqual([s.etats.get('par').c.x, s.etats.get('par').c.y], [cx, cy], `${x}, ${y}`);
  }
  // A force beyond [0, 1] is clamped; colour entries beyond the third are ignored.
  lire(s, [entree('par', [255, 0, 0, 255], 3)]);
  assert.deepEqual(cible(s.etats.get('par')), lumiere(1, 0, 0));
});

test('a lamp missing from the overview goes dark, falling in 0.08 s; a still overview asks no image', () => {
  const s = salle({ par: { forme: 'projecteur' }, lyre: { forme: 'lyre' } });
  lire(s, [entree('par', [255, 255, 255]), entree('lyre', [0, 0, 255])]);
  C.avancerLampes(s.lum, s.etats, 0, false, true);
  assert.deepEqual(montre(s.etats.get('par')), lumiere(1, 1, 1));
  assert.equal(lire(s, [entree('par', [255, 255, 255]), entree('lyre', [0, 0, 255])]), false);
  // A change under 1e-4 is no change.
  assert.equal(lire(s, [entree('par', [255, 255, 255], 0.99999), entree('lyre', [0, 0, 255])]), false);
  assert.equal(lire(s, [entree('lyre', [0, 0, 255])]), true);
  const par = s.etats.get('par');
  assert.equal(par.vu, false);
  assert.deepEqual(cible(par), lumiere(0, 0, 0));
  C.avancerLampes(s.lum, s.etats, 0.08, false, false);
  pres(par.m.r, Math.exp(-1));
  // Not a list of lamps: ignored, and not kept.
  assert.equal(C.lireApercu(s.lum, s.etats, { lampes: 'non' }, {}), false);
  assert.equal(s.lum.dernier.lampes.length, 1);
});

test('a bar takes each zone from the entry when whole, else the lamp colour', () => {
  const s = salle({ barre: { forme: 'barre', zones: 3 } });
  lire(s, [entree('barre', [0, 0, 255], 1, { zones: [[255, 0, 0], [0, 255], 'x'] })]);
  assert.deepEqual(s.etats.get('barre').c.zones, [1, 0, 0, 0, 0, 1, 0, 0, 1]);
  C.avancerLampes(s.lum, s.etats, 0, false, true);
  assert.deepEqual(s.etats.get('barre').m.zones, [1, 0, 0, 0, 0, 1, 0, 0, 1]);
});

test('a strobe flash shows the last lit reading, unsmoothed, and white at the master level before one', () => {
  const s = salle({ par: { forme: 'projecteur' }, barre: { forme: 'barre', zones: 2 }, loin: { forme: 'lyre' } });
  const sombre = [entree('par', [0, 0, 0]), entree('barre', [0, 0, 0])];
  lire(s, sombre, { strobe: 8 }, { general: 0.5 });
  // Before any lit reading: white at 0.5^0.65, zones included; a lamp not in the overview stays dark.
  const blanc = Math.pow(0.5, 0.65);
  const avant = images(s, 'par', 20);
  const flash = avant.filter((r) => r > 0);
  assert.ok(flash.length >= 1 && flash.every((r) => Math.abs(r - blanc) < 1e-9), JSON.stringify(avant));
  assert.equal(s.etats.get('loin').m.r, 0);
  // The engine lights the lamp for one reading in three: every flash still shows it whole.
  const lus = [[255, 60, 0], [0, 0, 0], [0, 0, 0]];
  const vus = [];
  for (let k = 0; k < 30; k++) {
    const c = lus[k % 3];
    const zones = c[0] ? [c, [0, 0, 255]] : [c, c];
    lire(s, [entree('par', c, 0.8), entree('barre', c, 0.8, { zones })], { strobe: 8 }, { general: 0.5 });
    for (let i = 0; i < 3; i++) {
      C.avancerLampes(s.lum, s.etats, 1 / 30, false, false);
      if (s.etats.get('par').m.r > 0) vus.push({ par: montre(s.etats.get('par')), zones: [...s.etats.get('barre').m.zones] });
    }
  }
  const rouge = C.eclat([255, 60, 0], 0.8);
  assert.ok(vus.length >= 8, `${vus.length} flashes`);
  for (const v of vus) {
    assert.deepEqual(v.par, lumiere(...rouge));
    assert.deepEqual(v.zones, [...rouge, ...C.eclat([0, 0, 255], 0.8)]);
  }
  // In a blackout no flash is shown: the lamps follow their (dark) targets.
  lire(s, sombre, { strobe: 8, eteint: true });
  assert.ok(images(s, 'par', 30).every((r, i, t) => i === 0 || r <= t[i - 1]));
});

test('a strobe that starts starts afresh, forgetting the caught colours; a new rate does not', () => {
  const s = salle({ par: { forme: 'projecteur' } });
  lire(s, [entree('par', [255, 0, 0])], { strobe: 8 });
  images(s, 'par', 40);
  const eclairs = s.lum.etatStrobe.eclairs;
  assert.ok(eclairs >= 3 && s.etats.get('par').flash.ok);
  assert.equal(lire(s, [entree('par', [255, 0, 0])], { strobe: 12 }), true);
  assert.equal(s.lum.etatStrobe.eclairs, eclairs);
  assert.equal(lire(s, [entree('par', [0, 0, 0])], { strobe: null }), true);
  assert.equal(lire(s, [entree('par', [0, 0, 0])], { strobe: 70 }), true);
  assert.equal(s.lum.strobe, 60);
  assert.equal(s.lum.etatStrobe.eclairs, 0);
  assert.equal(s.etats.get('par').flash.ok, false);
  // Its first flash, 1/3 s later, is white at the master level (1 here).
  const r = images(s, 'par', 12);
  assert.ok(r.includes(1) && r.every((x) => x === 0 || x === 1), JSON.stringify(r));
});

test('shown values snap to their target within 1e-5 only, and keep the images coming beyond 0.002', () => {
  const s = salle({ lyre: { forme: 'lyre' } });
  lire(s, [entree('lyre', [255, 0, 0], 1, { x: 1, y: 0 })]);
  const l = s.etats.get('lyre');
  const cas = [
    // shown r, shown x, dt → still moving, r snapped, x snapped
    [0.999, 0.999, 0.001, false, false, false],
    [0.99, 0.99, 0.001, true, false, false],
    [1 - 2e-5, 1 - 2e-5, 0.03, false, true, false],
    [1 - 2e-5, 1 - 2e-6, 0.03, false, true, true],
  ];
  for (const [r, x, dt, bouge, rPile, xPile] of cas) {
    Object.assign(l.m, { r, x, y: 0 });
    assert.equal(C.avancerLampes(s.lum, s.etats, dt, false, false), bouge, `${r} ${x} ${dt}`);
    assert.equal(l.m.r === 1, rPile, `r ${l.m.r}`);
    assert.equal(l.m.x === 1, xPile, `x ${l.m.x}`);
  }
});

test('arms dance from the hints, two heads swing on their own, and either keeps the overview asking images', () => {
  const s = salle({ a: { forme: 'multiBras', bras: 4 }, d: { forme: 'doubleTete' } });
  const indices = { a: { danse: 'vague', periode: 2, ampleur: 1 }, d: { auto: true } };
  assert.equal(lire(s, [entree('a', [255, 0, 0], 1, { x: 1, y: 0.5 }), entree('d', [255, 0, 0])], {}, { indices }), true);
  C.avancerLampes(s.lum, s.etats, 0, false, true);
  assert.equal(lire(s, [entree('a', [255, 0, 0], 1, { x: 1, y: 0.5 }), entree('d', [255, 0, 0])], {}, { indices }), true);
  const a = s.etats.get('a');
  const d = s.etats.get('d');
  assert.equal(a.m.tour, 2.3);
  assert.equal(C.avancerLampes(s.lum, s.etats, 0.5, true, false), true);
  pres(a.theta, Math.PI / 2);
  pres(a.m.bras[0], C.danse('vague', 0, Math.PI / 2, 1, 0.5));
  pres(d.m.balance, C.balance(d.theta));
  // Without hints the arms follow the shown tilt and the heads come together.
  lire(s, [entree('a', [255, 0, 0], 1, { x: 1, y: 0.5 }), entree('d', [255, 0, 0])]);
  for (let k = 0; k < 100; k++) C.avancerLampes(s.lum, s.etats, 0.1, false, false);
  assert.deepEqual(a.m.bras, [0.5, 0.5, 0.5, 0.5]);
  assert.equal(d.m.balance, 0);
  assert.equal(lire(s, [entree('a', [255, 0, 0], 1, { x: 1, y: 0.5 }), entree('d', [255, 0, 0])]), false);
});

test('a glide starts at its first image, eases to its end, and resumes from the view shown', () => {
  const vue = { ...C.VUES.face };
  const anim = C.nouveauGlissement(vue, C.VUES.ensemble, 900);
  assert.equal(C.glisser(anim, 5000, vue), false);
  assert.deepEqual(vue, C.VUES.face);
  assert.equal(C.glisser(anim, 5450, vue), false);
  pres(vue.azimut, 10);
  pres(vue.elevation, 9.5);
  const reprise = C.reprendreGlissement(anim, vue);
  assert.deepEqual(reprise, { de: { azimut: 10, elevation: 9.5, distance: 1.05 }, vers: C.VUES.ensemble, debut: null, duree: 900 });
  // Resumed long after: the camera goes on from where it stands, not at once to the end.
  assert.equal(C.glisser(reprise, 60000, vue), false);
  pres(vue.azimut, 10);
  assert.equal(C.glisser(reprise, 60900, vue), true);
  assert.deepEqual(vue, { ...C.VUES.ensemble });
  assert.equal(C.glisser(C.nouveauGlissement(vue, C.VUES.dessus, 0), 1, vue), true);
  assert.deepEqual(vue, { ...C.VUES.dessus });
});

test('a name keeps out from under the controls on the image, or hides when it cannot', () => {
  // The views at the top left, the haze at the bottom right, on a canvas 400 px high.
  const commandes = [[10, 10, 260, 38], [300, 362, 490, 390]];
  const cas = [
    // left, top, width, height → top
    [100, 20, 60, 14, 40],
    [100, 0, 60, 14, 40],
    [270, 20, 60, 14, 20],
    [320, 370, 60, 14, 346],
    [100, 200, 60, 14, 200],
    [600, -5, 60, 14, -5],
    [100, 20, 60, 400, null],
  ];
  for (const [x, y, l, h, haut] of cas) {
    assert.equal(C.topHorsCommandes(x, y, l, h, commandes, 400), haut, `${x}, ${y}`);
  }
  // Two controls one under the other: past both.
  assert.equal(C.topHorsCommandes(20, 12, 60, 14, [[10, 10, 100, 38], [10, 40, 100, 60]], 400), 62);
  assert.equal(C.topHorsCommandes(20, 12, 60, 14, [], 400), 12);
});
