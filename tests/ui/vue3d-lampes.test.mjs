// The lamp bodies of the 3-D room, built with the real drawing library (no graphics card is
// needed to build and turn them): each head sends its light where its lens faces, a further
// copy aims parallel to the first, a lamp on the floor stands upside down, a bar on a tower
// stands upright, bars on one line share it, and simple bodies drop their small pieces.
import test from 'node:test';
import assert from 'node:assert/strict';
import { register } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { UI } from './charger.mjs';

// The modules import the library from the copy the build makes; here the npm package is used.
const TROIS = pathToFileURL(path.join(UI, '../node_modules/three/build/three.module.min.js')).href;
register('data:text/javascript,' + encodeURIComponent(`export async function resolve(s, c, suite) {
  return suite(s.endsWith('/vendor/three.module.min.js') ? ${JSON.stringify(TROIS)} : s, c);
}`));
const THREE = await import(TROIS);
const L = await import('../../ui/vue3d-lampes.js');

const pres = (a, b, eps = 1e-6) => b.forEach((v, i) => assert.ok(Math.abs(a[i] - v) <= eps, `${a} ≉ ${b}`));

// The drawn copies as the frame makes them, their places and their bodies.
function corps(liste, simple = false) {
  const A = L.creerAtelier();
  const copies = liste.map((l, i) => ({ cle: i && liste[i - 1].id === l.id ? `${l.id}~2` : l.id, ...l }));
  const places = L.placerTout(copies);
  return copies.map((l, i) => L.fabriquerLampe(A, l, places[i], simple));
}

// Where a lens faces, in the room: its disc faces -Y of its own frame.
function faceDe(lentille) {
  return new THREE.Vector3(0, -1, 0).applyQuaternion(lentille.getWorldQuaternion(new THREE.Quaternion())).toArray();
}

const etat = { x: 0.2, y: 0.8, tour: 0.7, bras: [0.1, 0.9, 0.4, 0.6], balance: 0.2 };

test('every head sends its light where its lens faces, on the truss, on a stand and on the floor', () => {
  const formes = [
    { forme: 'projecteur', pointe: true },
    { forme: 'projecteur' },
    { forme: 'lyre', pointe: true },
    { forme: 'lyre' },
    { forme: 'doubleTete', pointe: true },
    { forme: 'multiBras', bras: 4 },
    { forme: 'autre' },
  ];
  for (const [x, y] of [[0.3, 0.3], [0.4, 0.6], [0.6, 0.9], [0.07, 0.5]]) {
    const liste = formes.map((f, i) => ({ id: `l${i}`, x, y, ...f }));
    for (const c of corps(liste)) {
      c.orienter(etat);
      c.objet.updateMatrixWorld(true);
      assert.ok(c.sorties.length >= 1);
      for (const s of c.sorties) {
        assert.equal(Math.abs(Math.hypot(...s.direction) - 1) < 1e-9, true);
        pres(faceDe(s.lentille), s.direction, 1e-6);
      }
    }
  }
});

test('a lamp on the floor stands upside down, its light up, its name under it', () => {
  const [lyre, barre] = corps([{ id: 'a', forme: 'lyre', x: 0.4, y: 0.9 }, { id: 'b', forme: 'barre', zones: 4, x: 0.5, y: 0.9 }]);
  for (const c of [lyre, barre]) {
    assert.equal(c.dessus, false);
    assert.ok(c.sorties.every((s) => s.direction[1] > 0), c.sil);
    assert.ok(Math.abs(c.cadre.min.y + 0.15) < 0.02, `${c.sil} rests on the floor: ${c.cadre.min.y}`);
    assert.equal(c.ancre.y, c.cadre.min.y);
  }
  // A hanging lamp's name goes above it.
  const [haut] = corps([{ id: 'c', forme: 'lyre', x: 0.4, y: 0.3 }]);
  assert.equal(haut.dessus, true);
  assert.equal(haut.ancre.y, haut.cadre.max.y);
});

test('a bar on a tower stands upright; bars on one line share it', () => {
  const [a, b] = corps([{ id: 'a', forme: 'barre', zones: 4, x: 0.08, y: 0.4 }, { id: 'b', forme: 'barre', zones: 4, x: 0.08, y: 0.6 }]);
  const hauteurs = a.sorties.map((s) => s.origine[1]);
  assert.ok(new Set(a.sorties.map((s) => s.origine[0].toFixed(6))).size === 1, 'the cells are not one above the other');
  assert.ok(hauteurs[3] > hauteurs[0]);
  assert.ok(a.cadre.max.y - a.cadre.min.y > a.cadre.max.x - a.cadre.min.x);
  // Its cells face the audience.
  for (const s of a.sorties) pres(faceDe(s.lentille), [0, 0, 1].map((v) => v), 1e-6);
  // 4 zones ask for 1.3 m; the two bars 1.368 m apart on the tower share the line.
  const ecart = Math.abs(a.place.position[1] - b.place.position[1]);
  assert.ok(Math.abs(a.place.longueur - Math.min(1.3, 0.9 * ecart)) < 1e-9 && a.place.longueur < 1.3, `${a.place.longueur}`);
  // Two bars of 8 zones side by side 1.5 m apart under the truss are each 1.35 m long.
  const places = L.placerTout([{ id: 'c', forme: 'barre', zones: 8, x: 0.5, y: 0.3 },
    { id: 'd', forme: 'barre', zones: 8, x: 0.5 + 1.5 / 13.6, y: 0.3 }]);
  assert.deepEqual(places.map((p) => Math.round(p.longueur * 1000) / 1000), [1.35, 1.35]);
});

test('a further copy of a pointed lamp aims parallel to the first, a fixed one by its own place', () => {
  const [a, b] = corps([{ id: 'l', forme: 'lyre', pointe: true, x: 0.3, y: 0.3 }, { id: 'l', forme: 'lyre', pointe: true, x: 0.65, y: 0.32 }]);
  for (const c of [a, b]) c.orienter(etat);
  pres(b.sorties[0].direction, a.sorties[0].direction, 1e-9);
  const [f, g] = corps([{ id: 'p', forme: 'projecteur', x: 0.3, y: 0.3 }, { id: 'p', forme: 'projecteur', x: 0.7, y: 0.3 }]);
  // Each lights the floor in front of its own place, a little toward the centre: mirrored.
  const [df, dg] = [f.sorties[0].direction, g.sorties[0].direction];
  assert.ok(df[0] > 0 && dg[0] < 0, 'fixed copies aim by their own places');
  pres(dg, [-df[0], df[1], df[2]], 1e-9);
  assert.equal(g.cle, 'p~2');
});

test('simple bodies drop their yoke arms, nose, back, collar and arm tubes', () => {
  const liste = ['projecteur', 'lyre', 'doubleTete', 'multiBras', 'barre', 'autre']
    .map((forme, i) => ({ id: `l${i}`, forme, pointe: forme === 'lyre', x: 0.2 + i * 0.1, y: 0.3 }));
  const pieces = (c) => {
    let n = 0;
    c.objet.traverse((o) => {
      if (o.isMesh && o.material.isMeshLambertMaterial) n += 1;
    });
    return n;
  };
  const pleins = corps(liste);
  const simples = corps(liste, true);
  simples.forEach((c, i) => {
    assert.ok(pieces(c) < pieces(pleins[i]), c.sil);
    assert.ok(pieces(c) <= 3, `${c.sil}: ${pieces(c)} pieces`);
  });
});

test('bodies share the workshop’s pieces; a body gives back only what is its own', () => {
  const A = L.creerAtelier();
  const liste = [{ id: 'a', forme: 'lyre', pointe: true, x: 0.3, y: 0.3 }, { id: 'b', forme: 'lyre', x: 0.6, y: 0.3 }];
  const places = L.placerTout(liste);
  const [a, b] = liste.map((l, i) => L.fabriquerLampe(A, l, places[i], false));
  const coques = (c) => {
    const g = new Set();
    c.groupe.traverse((o) => {
      if (o.isMesh && o.material === A.coque) g.add(o.geometry);
    });
    return g;
  };
  assert.deepEqual([...coques(b)], [...coques(a)]);
  let rendus = 0;
  const propres = a.sorties.flatMap((s) => [s.lentille.material, s.cone.material, s.cone.geometry]);
  for (const x of [...propres, A.coque, A.metal, A.g.teteLyre]) x.addEventListener('dispose', () => { rendus += 1; });
  a.liberer();
  assert.equal(rendus, propres.length, 'a body released a shared piece, or kept one of its own');
  A.dispose();
  assert.equal(rendus, propres.length + 3);
});
